#include "platform/dialogs/MessageBoxes.h"

#include "platform/dialogs/MessageWindow.h"
#include "platform/dialogs/WindowPlacement.h"

#include <QApplication>
#include <QPointer>

namespace {
MessageBoxes::Handler handler;
// The window of the command running now, when it said so (Owner); gone with that window.
QPointer<QWidget> commandWindow;
}  // namespace

MessageBoxes::Owner::Owner(QWidget* window) : previous_(commandWindow) { commandWindow = window; }

MessageBoxes::Owner::~Owner() { commandWindow = previous_; }

void MessageBoxes::Show(const QString& text, QWidget* over) {
  if (handler) {
    handler(text);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // Owned by its window, which takes it along should it go while the message waits.
    if (!over) over = commandWindow;
    QPointer<MessageWindow> box = new MessageWindow(text, WindowPlacement::OwnerWindow(over));
    box->exec();
    delete box;
  }
}

void MessageBoxes::SetHandler(Handler h) { handler = std::move(h); }

