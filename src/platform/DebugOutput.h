#pragma once
#include <QString>

// The system's debug output: the system log (syslog, at debug level, as "vellicor"), one entry a
// message. Never standard error, which carries only what the program says to its user.
class DebugOutput {
public:
  // The debug output takes at most this many characters of a message.
  static constexpr int kMaxCharacters = 255;
  static void Write(const QString& text);
  // The first kMaxCharacters characters of text, never splitting a surrogate pair.
  static QString Truncate(const QString& text);
};
