#include "platform/desktop/UserFolders.h"

#include <QDir>
#include <QFileInfo>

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
