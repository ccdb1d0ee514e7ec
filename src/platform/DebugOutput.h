#pragma once
#include <QString>

// The system's debug output: standard error, one line a message.
class DebugOutput {
public:
  // The debug output takes at most this many characters of a message.
  static constexpr int kMaxCharacters = 255;
  static void Write(const QString& text);
  // The first kMaxCharacters characters of text, never splitting a surrogate pair.
  static QString Truncate(const QString& text);
};
