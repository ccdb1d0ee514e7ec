#include "shell/Logger.h"

#include "platform/DebugOutput.h"
#include "platform/desktop/NewFile.h"
#include "platform/desktop/StoredFile.h"
#include "platform/desktop/Trash.h"
#include "prefs/CrashReporter.h"
#include "shell/App.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <mutex>

namespace Logger {
namespace {
bool islogging = false;
std::unique_ptr<QFile> logStream;
}  // namespace

QString pidfile() { return App::SupportFolder() + "/pidfile"; }

QString logfile() { return App::SupportFolder() + "/crash.log"; }

bool IsLogging() { return islogging; }

void Reset() {
  logStream.reset();
  islogging = false;
}

void InitializeLogger() {
  // Without the support folder there is no marker to tell of an unclean end, and no room for a log:
  // the start stops at its check of the folder, which tells the user why.
  if (!QFileInfo(App::SupportFolder()).isDir()) return;
  SendCrashLogs();
  if (QFileInfo::exists(pidfile())) {
    islogging = true;
    auto stream = std::make_unique<QFile>(logfile());
    // A log that cannot be opened still leaves the run logging to the debug output.
    if (stream->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
      logStream = std::move(stream);
    WriteDebugMessage(QStringLiteral("Vellicor crashed last time. Debugging messages are enabled."));
  }
  CreatePidFile();
}

void WriteDebugMessage(const QString& text) {
  if (!islogging) return;
  // The movie writer reads frames back on a worker thread, which may log a missing frame.
  static std::mutex writing;
  const std::lock_guard<std::mutex> lock(writing);
  DebugOutput::Write(text);
  if (logStream) {
    logStream->write(text.toUtf8() + '\n');
    // The log exists to survive a crash, so every line goes to the file at once.
    logStream->flush();
  }
}

void CreatePidFile() {
  if (QFileInfo::exists(pidfile())) return;
  // Only created: a link at the name, even one pointing nowhere, is not written through.
  NewFile::Write(pidfile(), "1\n");
}

QString FreeTrashName() {
  QString name = QStringLiteral("crash.log");
  for (qint64 i = 0; Trash::Contains(name); ++i) name = QStringLiteral("crash%1.log").arg(i);
  return name;
}

void SendCrashLogs() {
  if (!QFileInfo::exists(logfile())) return;
  // The whole log is reported, up to a bound: a longer one from its end, where the crash is; a
  // log of any length is never held in memory whole.
  QByteArray text;
  qint64 fileSize = 0;
  const StoredFile::Status read =
      StoredFile::ReadTail(logfile(), CrashReporter::kReportedBytes, text, nullptr, &fileSize);
  // The bytes as they are: the report posts them unchanged. Only a log that was read is shown:
  // a FIFO, device, folder or unreadable file in its place has nothing to report.
  if (read == StoredFile::Status::Ok) CrashReporter()->ReportCrash(text, fileSize);
  // A log that cannot be moved is deleted, or the next start would report it again.
  if (!Trash::MoveToTrash(logfile(), FreeTrashName())) QFile::remove(logfile());
}

void CloseLogger() {
  // The run's log is over: later messages go nowhere, not even to the debug output.
  islogging = false;
  logStream.reset();
  if (QFileInfo::exists(logfile()) && !Trash::MoveToTrash(logfile(), FreeTrashName()))
    QFile::remove(logfile());
  if (QFileInfo::exists(pidfile())) QFile::remove(pidfile());
}
}  // namespace Logger
