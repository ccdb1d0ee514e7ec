#include "platform/DebugOutput.h"

#include <syslog.h>

QString DebugOutput::Truncate(const QString& text) {
  int units = 0;
  for (int chars = 0; units < text.size() && chars < kMaxCharacters; ++chars)
    units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
  return text.left(units);
}

void DebugOutput::Write(const QString& text) {
  // Named at every entry, whatever else set the name meanwhile. No console fallback: without a
  // system log the lines are only in the debug log file.
  ::openlog("vellicor", LOG_PID, LOG_USER);
  const QByteArray line = Truncate(text).toUtf8();
  ::syslog(LOG_DEBUG, "%s", line.constData());
}
