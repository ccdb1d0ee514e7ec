#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// Temporary XDG folders (data, config, runtime, cache) for one test.
class TempXdg {
public:
  TempXdg();
  QString root() const { return dir_.path(); }
  QString data() const { return dir_.path() + "/data"; }
  QString config() const { return dir_.path() + "/config"; }
  QString runtime() const { return dir_.path() + "/run"; }
  QString cache() const { return dir_.path() + "/cache"; }
  QString supportFolder() const { return data() + "/Vellicor"; }
  QString trashFiles() const { return data() + "/Trash/files"; }
  // The environment for a child process on the given display.
  QProcessEnvironment environment(const QString& display) const;
  // Points this process's XDG variables here (for in-process tests).
  void applyToThisProcess() const;

private:
  QTemporaryDir dir_;
};
