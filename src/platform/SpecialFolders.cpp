#include "platform/SpecialFolders.h"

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

QString SpecialFolders::ApplicationData() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

QString SpecialFolders::Preferences() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

QString SpecialFolders::Temporary() { return QDir::tempPath(); }
