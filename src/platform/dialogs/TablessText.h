#pragma once
#include <QValidator>

// The rule of a one-line field that takes no tabs: whatever brings text in (typing, a paste from
// the keyboard, the field's menu or the middle button, a drop, an undo) leaves the tabs out, so
// the field never holds one.
class TablessText : public QValidator {
  Q_OBJECT
public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override;
};
