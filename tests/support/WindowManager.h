#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A real window manager (openbox) on a test's display, for what placing, stacking or focus
// changes. It ends with the object.
class WindowManager {
public:
  WindowManager(const QString& display, const QProcessEnvironment& environment);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Starts it and waits until it manages the screen: it has announced itself on the root window
  // and frames the windows mapped from now on.
  bool start();
  // Stops it and lets it go on (SIGSTOP, SIGCONT), as a loaded machine leaves it without a turn
  // for a while: meanwhile it frames, unframes and answers nothing.
  void pause();
  void resume();
  QByteArray errors();

private:
  QString display_;
  QProcess process_;
};
