#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

// Modal message boxes. Tests install a handler that records the texts instead of blocking.
class MessageBoxes {
public:
  using Handler = std::function<void(const QString&)>;
  // over: a widget of the window whose command shows the message; the message belongs to that
  // window and opens over it. Without one (a hot key's shot, start-up) it opens on the main screen.
  static void Show(const QString& text, QWidget* over = nullptr);
  // Installs a handler for the process; an empty one restores the real modal box.
  static void SetHandler(Handler handler);
  // While one lives, a message shown without a window of its own (by a service a window's command
  // calls, which knows no windows) belongs to this window.
  class Owner {
  public:
    explicit Owner(QWidget* window);
    ~Owner();
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

  private:
    QPointer<QWidget> previous_;
  };
};
