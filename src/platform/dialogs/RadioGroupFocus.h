#pragma once
#include <QObject>

class QAbstractButton;

// A group of choices (radio buttons, one of which is chosen) takes the focus on its chosen button,
// whichever way Tab or Shift+Tab enters it; the arrow keys then move the choice as usual. Only the
// chosen button of a group is a Tab stop; a group with no choice (or a disabled one) keeps all
// its enabled buttons as stops. Watches the whole application, so every window, the toolkit's
// own dialogs included, follows it.
class RadioGroupFocus : public QObject {
  Q_OBJECT
public:
  static void Install();

  // Sets the Tab stops of the group the button belongs to.
  static void Refresh(QAbstractButton* member);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  using QObject::QObject;
  // Which watcher a button was connected to.
  int generation_ = 0;
};
