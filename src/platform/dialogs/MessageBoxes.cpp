#include "platform/dialogs/MessageBoxes.h"

#include "platform/dialogs/MessageWindow.h"

#include <QApplication>

namespace {
MessageBoxes::Handler handler;
}  // namespace

void MessageBoxes::Show(const QString& text) {
  if (handler) {
    handler(text);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    MessageWindow box(text);
    box.exec();
  }
}

void MessageBoxes::SetHandler(Handler h) { handler = std::move(h); }

