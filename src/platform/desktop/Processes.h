#pragma once
#include <QString>
#include <QStringList>

// Running other programs: always with an argument list, never through a shell.
class Processes {
public:
  // Starts program detached; returns false when it could not be started.
  static bool Start(const QString& program, const QStringList& arguments);
  // Runs program and waits for it; returns its exit code, or -1 when it could not run.
  static int Run(const QString& program, const QStringList& arguments, int timeoutMs = 30000);
};
