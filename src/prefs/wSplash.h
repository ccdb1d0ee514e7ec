#pragma once
#include <QWidget>

class QCheckBox;
class QPushButton;

// The welcome window.
class wSplash : public QWidget {
  Q_OBJECT
public:
  wSplash();
  void Show() { show(); }

private:
  QCheckBox* CheckBox1;
  QPushButton* PushButton1;
};

wSplash* wSplash();
