#include "platform/desktop/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {
// XDG says a relative path in these variables is invalid and must be ignored.
QString xdgFolder(const char* var, const char* fallback) {
  const QString value = qEnvironmentVariable(var);
  if (!value.isEmpty() && QFileInfo(value).isAbsolute()) return QDir::cleanPath(value);
  return QDir::cleanPath(QDir::homePath() + "/" + fallback);
}
}  // namespace

QString UserFolders::ApplicationData() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

QString UserFolders::Preferences() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

QString UserFolders::Cache() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }

QString UserFolders::Temporary() { return QDir::tempPath(); }

bool UserFolders::MakeFolder(const QString& folder, Failure* failure) {
  const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  // Each missing step from the root down; one another process makes meanwhile is as good.
  for (qsizetype slash = path.indexOf(QLatin1Char('/'), 1); ; slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
    const QString step = slash < 0 ? path : path.left(slash);
    if (!QFileInfo(step).isDir() && ::mkdir(QFile::encodeName(step).constData(), 0700) != 0) {
      const int error = errno;
      if (failure && failure->error == 0 && !QFileInfo(step).isDir()) *failure = Failure{step, error};
    }
    if (slash < 0) break;
  }
  return QFileInfo(path).isDir();
}
