#pragma once
#include <QString>

// The debug log "crash.log" and the crash marker "pidfile" in the support folder.
// A run logs only when it starts while the marker of an unclean end is still there.
namespace Logger {
void InitializeLogger();
void WriteDebugMessage(const QString& text);
void CloseLogger();
void SendCrashLogs();
void CreatePidFile();
QString pidfile();
QString logfile();
bool IsLogging();
// The first free name in the Trash: "crash.log", then "crash0.log", "crash1.log", ...
QString FreeTrashName();
// Back to the state of process start (no logging, no stream); for tests.
void Reset();
}  // namespace Logger
