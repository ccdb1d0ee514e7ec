#include "platform/dialogs/RadioGroupFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QPointer>
#include <QVariant>

namespace {
const char* const kWatched = "vellicorRadioGroupFocus";

bool exclusiveChoice(const QAbstractButton* b) {
  if (!b->isCheckable()) return false;
  if (const QButtonGroup* group = b->group()) return group->exclusive();
  return b->autoExclusive();
}

// The buttons that exclude one another with this one, as the toolkit groups them: its button
// group, or its auto-exclusive siblings.
QList<QAbstractButton*> groupOf(QAbstractButton* b) {
  if (QButtonGroup* group = b->group()) return group->buttons();
  QList<QAbstractButton*> members;
  if (QWidget* parent = b->parentWidget()) {
    for (QAbstractButton* sibling : parent->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
      if (!sibling->group() && exclusiveChoice(sibling)) members << sibling;
  } else {
    members << b;
  }
  return members;
}
}  // namespace

void RadioGroupFocus::Install() {
  static QPointer<RadioGroupFocus> installed;
  if (installed || !qApp) return;
  static int generations = 0;
  installed = new RadioGroupFocus(qApp);
  installed->generation_ = ++generations;
  qApp->installEventFilter(installed);
}

void RadioGroupFocus::Refresh(QAbstractButton* member) {
  if (!member || !exclusiveChoice(member)) return;
  const QList<QAbstractButton*> members = groupOf(member);
  QAbstractButton* chosen = nullptr;
  for (QAbstractButton* b : members)
    if (b->isChecked() && b->isEnabled()) chosen = b;
  for (QAbstractButton* b : members) {
    const Qt::FocusPolicy policy = b->focusPolicy();
    if (policy == Qt::NoFocus) continue;
    const bool stop = chosen ? b == chosen : true;
    b->setFocusPolicy(Qt::FocusPolicy(stop ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
  }
}

bool RadioGroupFocus::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Polish:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
      break;
    default:
      return false;
  }
  auto* button = qobject_cast<QAbstractButton*>(watched);
  if (!button || !exclusiveChoice(button)) return false;
  // Connected once to this watcher (a later one, after this one went, connects again).
  const QVariant watcher = generation_;
  if (button->property(kWatched) != watcher) {
    button->setProperty(kWatched, watcher);
    // A choice made by a click, a key or the program moves the Tab stop with it.
    connect(button, &QAbstractButton::toggled, this, [button] { Refresh(button); });
  }
  if (event->type() == QEvent::FocusOut) {
    // The toolkit made the focused button the group's stop as it took the focus; once the focus
    // has left, the stop is the chosen button again. Afterwards, so its own handling comes first.
    QPointer<QAbstractButton> left(button);
    QMetaObject::invokeMethod(
        this, [left] { if (left && !left->hasFocus()) Refresh(left); }, Qt::QueuedConnection);
  } else {
    Refresh(button);
  }
  return false;
}
