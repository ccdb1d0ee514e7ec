#pragma once
#include <QString>
#include <functional>

// The toolkit's own messages (its warnings and notes) are no words of the program to its user:
// they go to the sink given, the debug log, instead of standard error. Only a fatal one, after
// which the process ends, is also said on standard error, after the last few messages before it,
// which tell why.
class ToolkitMessages {
public:
  using Sink = std::function<void(const QString&)>;
  // Installs the handler for the whole process; an empty sink drops the messages.
  static void Install(Sink sink);
};
