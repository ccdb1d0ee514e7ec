#pragma once
#include <QImage>
#include <QWidget>

class Canvas;
class QCheckBox;
class QLabel;
class QPushButton;

// The welcome window shown at start-up while "ShowSplash" is on.
class wSplash : public QWidget {
  Q_OBJECT
public:
  wSplash();
  void Show();

  // The band behind the welcome text at w x h: RGB(0, 0, 10) at opacity 15/255 over every row but
  // the last, which is opaque RGB(128, 128, 128).
  static QImage Backdrop(int w, int h);

  void CheckBox1_Action();
  void PushButton1_Action();

private:
  void Canvas1_Open();
  void CheckBox1_Open();

  Canvas* Canvas1;
  QCheckBox* CheckBox1;
  QPushButton* PushButton1;
  QLabel* StaticText1;
  QImage backdrop_;
};

wSplash* wSplash();
