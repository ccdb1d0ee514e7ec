#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

// A real system tray (trayer) on a test's display, for what the tray icon changes. It ends with
// the object.
class SystemTray {
public:
  SystemTray(const QString& display, const QProcessEnvironment& environment);
  ~SystemTray();
  SystemTray(const SystemTray&) = delete;
  SystemTray& operator=(const SystemTray&) = delete;

  // Starts it and waits until it owns the tray selection, so icons can dock.
  bool start();
  // Desktop rectangle of the viewable icon docked in the tray whose window class is
  // windowClass (either part of WM_CLASS); empty when there is none.
  QRect icon(const QString& windowClass) const;
  // Waits until such an icon shows, and returns its rectangle (empty after the time).
  QRect waitForIcon(const QString& windowClass, int timeoutMs = 10000) const;

private:
  QString display_;
  QProcess process_;
};
