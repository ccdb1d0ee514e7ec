#pragma once
#include <QString>
#include <functional>

class QWidget;

// Modal message boxes. Tests install a handler that records the texts instead of blocking.
class MessageBoxes {
public:
  using Handler = std::function<void(const QString&)>;
  // over: a widget of the window whose command shows the message; the message belongs to that
  // window and opens over it. Without one (a hot key's shot, start-up) it opens on the main screen.
  static void Show(const QString& text, QWidget* over = nullptr);
  // Installs a handler for the process; an empty one restores the real modal box.
  static void SetHandler(Handler handler);
  // True while a message box is up (its modal loop runs timers).
  static bool Showing();
};
