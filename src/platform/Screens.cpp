#include "platform/Screens.h"

#include "platform/ServiceSlot.h"
#include "platform/X11Screens.h"

namespace {
using Slot = ServiceSlot<Screens, X11Screens>;
}  // namespace

Screens& Screens::Current() { return Slot::Get(); }

void Screens::SetCurrent(Screens* screens) { Slot::Set(screens); }
