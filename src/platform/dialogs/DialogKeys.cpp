#include "platform/dialogs/DialogKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {
// A field where Return starts a new line.
bool takesReturn(const QWidget* focus) {
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus)) return !plain->isReadOnly();
  if (const auto* rich = qobject_cast<const QTextEdit*>(focus)) return !rich->isReadOnly();
  return false;
}

bool plain(const QKeyEvent* key) {
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  return mods == Qt::NoModifier;
}
}  // namespace

DialogKeys::DialogKeys(QWidget* window, QAbstractButton* cancel) : QObject(window), cancel_(cancel) {}

DialogKeys* DialogKeys::Install(QWidget* window, QAbstractButton* cancel) {
  auto* keys = new DialogKeys(window, cancel);
  window->installEventFilter(keys);
  // Outside a QDialog an auto-default button loses its default mark for good the first time the
  // focus leaves it (a click elsewhere, Tab, or the button disabled for a while), and Return would
  // then press nothing. Return is answered here instead, so the mark must stay.
  if (!qobject_cast<QDialog*>(window))
    for (QPushButton* button : window->findChildren<QPushButton*>())
      if (button->window() == window) button->setAutoDefault(false);
  return keys;
}

QPushButton* DialogKeys::DefaultButton(QWidget* window) {
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    // Buttons of a dialog opened over this window answer that dialog's keys.
    if (button->window() != window) continue;
    if (button->isDefault() && button->isEnabled() && button->isVisible()) return button;
  }
  return nullptr;
}

bool DialogKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* window = qobject_cast<QWidget*>(watched);
  const auto* key = static_cast<QKeyEvent*>(event);
  if (!window || !plain(key)) return false;
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    if (takesReturn(QApplication::focusWidget())) return false;
    if (QPushButton* button = DefaultButton(window)) {
      button->click();
      return true;
    }
    return false;
  }
  if (key->key() == Qt::Key_Escape && cancel_ && cancel_->isEnabled()) {
    cancel_->click();
    return true;
  }
  return false;
}
