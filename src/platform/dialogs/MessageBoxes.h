#pragma once
#include <QString>
#include <functional>

// Modal message boxes. Tests install a handler that records the texts instead of blocking.
class MessageBoxes {
public:
  using Handler = std::function<void(const QString&)>;
  static void Show(const QString& text);
  // Installs a handler for the process; an empty one restores the real modal box.
  static void SetHandler(Handler handler);
};
