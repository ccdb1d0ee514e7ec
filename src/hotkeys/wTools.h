#pragma once
#include "platform/Timer.h"

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>

class WindowGroup;

// The themed tools window: the current theme's picture cut to its mask, with nine click areas.
// It closes itself after "FadeDelay" seconds without mouse activity, on Escape, after each of its
// commands and when deactivated within its first second. While it is open the run state is 1.
class wTools : public QWidget {
  Q_OBJECT
public:
  wTools();
  ~wTools() override;

  // Brings the application forward, shows the window and restarts the idle countdown.
  void Reveal();
  void Show();
  void FadeOut(const QString& caller);
  void KeepAlive();
  void SetControlPositions();
  void SetControlPos(QWidget* control, const QString& bounds);
  void MakeBackdrop();

  // Click areas, named as the theme's areas.
  void regionClick_MouseUp();
  void screenClick_MouseUp();
  void movieClick_MouseUp();
  void aboutClick_MouseUp();
  void previewClick_MouseUp();
  void objectsClick_MouseUp();
  void closeClick_MouseUp();
  void prefClick_MouseUp();
  void quitClick_MouseUp();
  void Timer1_Action();

  // A closed window is gone; the accessor makes a new one.
  bool IsClosed() const { return closed_; }

  int64_t OpenedAt = 0;
  QImage cgimage;
  std::unique_ptr<WindowGroup> windowGroup;

  // The repeating idle timer.
  class Timer1Class : public Timer {
  public:
    explicit Timer1Class(class wTools* owner) : ownerWindow(owner) {}
    int32_t Index = 0;
    class wTools* ownerWindow;

  protected:
    void Action() override { ownerWindow->Timer1_Action(); }
  };
  Timer1Class* Timer1;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Open();
  void Deactivate();
  // Hides and closes the window, then runs the area's command.
  template <typename Command>
  void closeThen(Command command);

  QWidget* area(const char* name, const char* helpTag);
  bool closed_ = false;
};

// The accessor: the open tools window, or a new one. (Name the class as `class wTools`.)
wTools* wTools();
