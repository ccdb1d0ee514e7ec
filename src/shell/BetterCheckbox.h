#pragma once
#include <QCheckBox>

// A check box whose value code can set quietly: Action is emitted when the value changes by a
// click or by setChecked, but not while SetValue changes it.
class BetterCheckbox : public QCheckBox {
  Q_OBJECT
public:
  explicit BetterCheckbox(QWidget* parent = nullptr);
  explicit BetterCheckbox(const QString& text, QWidget* parent = nullptr);

  // Sets the value without emitting Action.
  void SetValue(bool value);

  // True only while SetValue is changing the value.
  bool autoSet = false;

signals:
  void Action();

private:
  void CheckBox_Action();
};
