/*
 * Runs other programs through QProcess, either detached or waited on with a timeout.
 */
#include "platform/desktop/Processes.h"

#include <QProcess>

bool Processes::Start(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

int Processes::Run(const QString& program, const QStringList& arguments, int timeoutMs) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(program, arguments, QIODevice::ReadOnly);
  if (!process.waitForStarted(timeoutMs)) return -1;
  // A run that overruns is killed, given a second to end, and reported as -1, as a crash is.
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(1000);
    return -1;
  }
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
