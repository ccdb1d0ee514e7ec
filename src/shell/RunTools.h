#pragma once
#include <QString>
#include <cstdint>

// The run state that gates the hot keys, and the log call most code uses.
// 0 idle, 1 tools window shown, 2 preferences open, 3 region selection, 4 recording.
namespace RunTools {
int32_t AppState();
void SetAppState(int32_t n);
void DebugWrite(const QString& text);
// Timing hooks around a few drawing routines; they only store the time.
void StartCall(const QString& name);
void EndCall(const QString& name);

extern double tstart;
extern double tend;
}  // namespace RunTools
