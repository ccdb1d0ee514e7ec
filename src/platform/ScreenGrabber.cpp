/*
 * Returns the test-installed grabber if one is set, otherwise one X11ScreenGrabber made on first
 * use.
 */
#include "platform/ScreenGrabber.h"

#include "platform/ServiceSlot.h"
#include "platform/x11/X11ScreenGrabber.h"

namespace {
using Slot = ServiceSlot<ScreenGrabber, X11ScreenGrabber>;
}  // namespace

ScreenGrabber& ScreenGrabber::Current() { return Slot::Get(); }

void ScreenGrabber::SetCurrent(ScreenGrabber* grabber) { Slot::Set(grabber); }
