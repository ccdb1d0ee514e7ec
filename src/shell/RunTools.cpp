/*
 * Holds the run state in a file-local integer, passes log text to Logger, and stores the current
 * time in seconds in tstart or tend when a timing hook fires.
 */
#include "shell/RunTools.h"

#include "platform/Clock.h"
#include "shell/Logger.h"

namespace RunTools {
namespace {
int32_t state = 0;
}

double tstart = 0;
double tend = 0;

int32_t AppState() { return state; }

void SetAppState(int32_t n) { state = n; }

void DebugWrite(const QString& text) { Logger::WriteDebugMessage(text); }

void StartCall(const QString&) { tstart = double(Clock::Current().Microseconds()) / 1000000.0; }

void EndCall(const QString&) { tend = double(Clock::Current().Microseconds()) / 1000000.0; }
}  // namespace RunTools
