/*
 * Makes one temporary tree holding data, config, run and cache folders, and points either a
 * child's environment or this process's XDG variables at them.
 */
#include "support/TempXdg.h"

#include <QDir>
#include <QFile>

TempXdg::TempXdg() : dir_(QDir::tempPath() + "/vellicor-test-XXXXXX") {
  QDir().mkpath(data());
  QDir().mkpath(config());
  QDir().mkpath(runtime());
  QDir().mkpath(cache());
  // Owner-only access (0700), the mode the XDG base directory rules require of XDG_RUNTIME_DIR.
  QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment TempXdg::environment(const QString& display) const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  env.insert("XDG_DATA_HOME", data());
  env.insert("XDG_CONFIG_HOME", config());
  env.insert("XDG_RUNTIME_DIR", runtime());
  env.insert("XDG_CACHE_HOME", cache());
  // With both removed, Qt in the child picks its platform from what is left, the X display set
  // above.
  env.remove("QT_QPA_PLATFORM");
  env.remove("WAYLAND_DISPLAY");
  return env;
}

void TempXdg::applyToThisProcess() const {
  qputenv("XDG_DATA_HOME", data().toUtf8());
  qputenv("XDG_CONFIG_HOME", config().toUtf8());
  qputenv("XDG_RUNTIME_DIR", runtime().toUtf8());
  qputenv("XDG_CACHE_HOME", cache().toUtf8());
}
