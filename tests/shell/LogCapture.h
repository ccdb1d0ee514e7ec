#pragma once
#include "shell/Logger.h"
#include "support/TempXdg.h"

#include <QDir>
#include <QFile>

// Turns the debug log on for one in-process test (as after an unclean end) and reads it back.
// Applies the given temporary XDG folders to this process.
class LogCapture {
public:
  explicit LogCapture(const TempXdg& xdg) : xdg_(xdg) {
    xdg.applyToThisProcess();
    QDir().mkpath(xdg.supportFolder());
    QFile marker(xdg.supportFolder() + "/pidfile");
    marker.open(QIODevice::WriteOnly);
    marker.close();
    Logger::InitializeLogger();
  }
  ~LogCapture() { Logger::Reset(); }

  QList<QByteArray> lines() const {
    QFile log(xdg_.supportFolder() + "/crash.log");
    if (!log.open(QIODevice::ReadOnly)) return {};
    return log.readAll().split('\n');
  }
  int count(const QByteArray& line) const { return int(lines().count(line)); }

private:
  const TempXdg& xdg_;
};
