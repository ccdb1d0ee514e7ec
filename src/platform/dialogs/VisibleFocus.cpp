/*
 * Installs the focus mark style and radio group Tab stops application-wide; does nothing before
 * the application exists.
 */
#include "platform/dialogs/VisibleFocus.h"

#include "platform/dialogs/FocusMarkStyle.h"
#include "platform/dialogs/RadioGroupFocus.h"

#include <QApplication>

void VisibleFocus::Install() {
  if (!qApp) return;
  if (!qobject_cast<FocusMarkStyle*>(QApplication::style())) QApplication::setStyle(new FocusMarkStyle());
  RadioGroupFocus::Install();
}
