#include "platform/Screens.h"

#include "platform/ServiceSlot.h"
#include "platform/X11Screens.h"

namespace {
using Slot = ServiceSlot<Screens, X11Screens>;
}  // namespace

Screens& Screens::Current() { return Slot::Get(); }

void Screens::SetCurrent(Screens* screens) { Slot::Set(screens); }

QPoint Screens::CentredOnFirst(const QSize& size) {
  const QList<QRect> screens = Current().List();
  if (screens.isEmpty()) return QPoint();
  const QRect first = screens.first();
  return first.topLeft() + QPoint((first.width() - size.width()) / 2, (first.height() - size.height()) / 2);
}
