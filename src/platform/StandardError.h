#pragma once
#include <QString>

// Standard error carries only what the program says to its user: one line a message, after
// "vellicor: ". Debug lines never go there (see DebugOutput).
class StandardError {
public:
  static void Tell(const QString& text);
};
