#include "platform/dialogs/LayoutTabOrder.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <algorithm>

namespace {
// Children in reading order. Controls whose middle lies within the height of the row's first
// (topmost) control share its row, so a check box a pixel lower than the button beside it still
// comes before it.
QList<QWidget*> readingOrder(QWidget* container) {
  QList<QWidget*> kids;
  for (QObject* child : container->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && !w->isWindow()) kids << w;
  }
  std::stable_sort(kids.begin(), kids.end(),
                   [](const QWidget* a, const QWidget* b) { return a->geometry().top() < b->geometry().top(); });
  QList<QWidget*> ordered;
  for (int first = 0; first < kids.size();) {
    const QRect head = kids[first]->geometry();
    int end = first + 1;
    while (end < kids.size() && kids[end]->geometry().center().y() <= head.bottom()) ++end;
    QList<QWidget*> row = kids.mid(first, end - first);
    std::stable_sort(row.begin(), row.end(), [](const QWidget* a, const QWidget* b) {
      const QRect ra = a->geometry(), rb = b->geometry();
      return ra.left() != rb.left() ? ra.left() < rb.left() : ra.top() < rb.top();
    });
    ordered << row;
    first = end;
  }
  return ordered;
}

// A radio button is a control even when it is no Tab stop now: its group's stop moves with the
// choice.
bool oneOfAChoice(const QWidget* w) {
  const auto* b = qobject_cast<const QAbstractButton*>(w);
  return b && b->isCheckable() && (b->autoExclusive() || b->group()) && (b->focusPolicy() & Qt::ClickFocus);
}

void collect(QWidget* container, QList<QWidget*>& out) {
  for (QWidget* w : readingOrder(container)) {
    if ((w->focusPolicy() & Qt::TabFocus) || oneOfAChoice(w))
      out << w;  // a control: its own parts keep their order
    else
      collect(w, out);
  }
}
}  // namespace

void LayoutTabOrder::Apply(QWidget* window) {
  QList<QWidget*> chain;
  collect(window, chain);
  for (int i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}
