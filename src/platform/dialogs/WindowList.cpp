#include "platform/dialogs/WindowList.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {
constexpr const char* kUnlisted = "vellicorUnlisted";

// Windows by their last show or activation, oldest first.
class ActivationOrder : public QObject {
public:
  QList<QPointer<QWidget>> order;

  void bringForward(QWidget* w) {
    order.removeAll(nullptr);
    order.removeAll(w);
    order.append(w);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (WindowList::IsListed(w)) bringForward(w);
    }
    return false;
  }
};

ActivationOrder* tracker = nullptr;
}  // namespace

bool WindowList::IsListed(const QWidget* w) {
  if (!w || !w->isWindow()) return false;
  const Qt::WindowType type = w->windowType();
  if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) return false;
  if (w->property(kUnlisted).toBool()) return false;
  // Counted as a window, it would keep a tray click or a second launch from showing anything,
  // and closing all windows would take the icon away.
  return !w->inherits("QSystemTrayIconSys");
}

void WindowList::Track() {
  if (tracker || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  tracker = new ActivationOrder();
  tracker->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(tracker);
}

QList<QWidget*> WindowList::Windows() {
  QList<QWidget*> result;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return result;
  Track();
  // Windows not seen since recording began go behind those that were.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && IsListed(w) && !tracker->order.contains(w)) result.append(w);
  for (const QPointer<QWidget>& w : tracker->order)
    if (w && w->isVisible() && IsListed(w)) result.append(w);
  return result;
}

void WindowList::BringForward(QWidget* w) {
  Track();
  if (tracker && IsListed(w)) tracker->bringForward(w);
}

void WindowList::Unlist(QWidget* w) {
  if (w) w->setProperty(kUnlisted, true);
}

int WindowList::Count() { return int(Windows().size()); }

QWidget* WindowList::Front() {
  // Activation moves a window to the end too, so this is the active window unless another was
  // shown since (the browser opening after a shot is in front, not the window active before it).
  const QList<QWidget*> windows = Windows();
  return windows.isEmpty() ? nullptr : windows.last();
}
