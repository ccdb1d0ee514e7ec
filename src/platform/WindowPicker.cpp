/*
 * Hands out the process's window picker through a ServiceSlot typed with X11WindowPicker;
 * SetCurrent changes what Current returns.
 */
#include "platform/WindowPicker.h"

#include "platform/ServiceSlot.h"
#include "platform/x11/X11WindowPicker.h"

namespace {
using Slot = ServiceSlot<WindowPicker, X11WindowPicker>;
}  // namespace

WindowPicker& WindowPicker::Current() { return Slot::Get(); }

void WindowPicker::SetCurrent(WindowPicker* picker) { Slot::Set(picker); }
