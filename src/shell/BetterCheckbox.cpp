#include "shell/BetterCheckbox.h"

BetterCheckbox::BetterCheckbox(QWidget* parent) : BetterCheckbox(QString(), parent) {}

BetterCheckbox::BetterCheckbox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  // toggled fires on every change of the value, from a click or from code, synchronously.
  connect(this, &QCheckBox::toggled, this, &BetterCheckbox::CheckBox_Action);
}

void BetterCheckbox::SetValue(bool value) {
  autoSet = true;
  setChecked(value);
  autoSet = false;
}

void BetterCheckbox::CheckBox_Action() {
  if (!autoSet) emit Action();
}
