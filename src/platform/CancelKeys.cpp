/*
 * Records Escape or Control-period pressed in any watched window through one shared event filter
 * that sets a file-wide flag; callers Reset, run their long work, then poll UserCancelled.
 */
#include "platform/CancelKeys.h"

#include <QKeyEvent>
#include <QWidget>

namespace {
bool cancelled = false;

CancelKeys& filter() {
  static CancelKeys instance;
  return instance;
}
}  // namespace

void CancelKeys::Watch(QWidget* window) {
  if (!window) return;
  window->installEventFilter(&filter());
  // Only children present now get the filter; ones added later are not watched.
  for (QWidget* child : window->findChildren<QWidget*>()) child->installEventFilter(&filter());
}

bool CancelKeys::UserCancelled() { return cancelled; }
void CancelKeys::Reset() { cancelled = false; }
void CancelKeys::Request() { cancelled = true; }

bool CancelKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape ||
        (key->key() == Qt::Key_Period && (key->modifiers() & Qt::ControlModifier))) {
      cancelled = true;
      // Consumed, so the watched widget never receives the cancel key.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
