#include "platform/dialogs/MessageBoxes.h"

#include "platform/dialogs/MessageWindow.h"

#include <QApplication>

namespace {
MessageBoxes::Handler handler;
int showing = 0;
}  // namespace

void MessageBoxes::Show(const QString& text) {
  ++showing;
  if (handler) {
    handler(text);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    MessageWindow box(text);
    box.exec();
  }
  --showing;
}

void MessageBoxes::SetHandler(Handler h) { handler = std::move(h); }

bool MessageBoxes::Showing() { return showing > 0; }
