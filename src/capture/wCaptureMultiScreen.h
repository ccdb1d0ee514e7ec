#pragma once
#include <QImage>
#include <QList>
#include <QWidget>
#include <memory>

class Canvas;
class FinalShot;
class QListWidget;
class QPainter;
class QPushButton;

// The chooser shown for a full-screen shot with several screens: it grabs every screen as it
// opens, lists them, previews the selected one and saves all grabs or the selected one as shots.
// Grabs that are not saved go with the window.
class wCaptureMultiScreen : public QWidget {
  Q_OBJECT
public:
  wCaptureMultiScreen();
  ~wCaptureMultiScreen() override;

  // Grabs every screen, one shot and one row "Screen n" each, and selects the first row.
  void ListBox1_Open();
  void ListBox1_Change();
  void Canvas1_Paint(QPainter& g);
  // Save All, Save Selected: save and post-process the shots, then close the window.
  void PushButton1_Action();
  void PushButton3_Action();

  // One shot per screen, in screen order.
  QList<std::shared_ptr<FinalShot>> pics;
  // The processed picture of the selected row; null shows a white preview.
  QImage selPic;

  QListWidget* ListBox1;
  Canvas* Canvas1;
  QPushButton* PushButton1;
  QPushButton* PushButton3;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void saveShots(QList<std::shared_ptr<FinalShot>> shots);

  bool saving_ = false;
  bool closed_ = false;
};

// The accessor: the open chooser, or a new one, which grabs the screens as it is made.
wCaptureMultiScreen* wCaptureMultiScreen();
