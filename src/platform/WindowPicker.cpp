#include "platform/WindowPicker.h"

#include "platform/X11WindowPicker.h"

namespace {
WindowPicker* current = nullptr;
}

WindowPicker& WindowPicker::Current() {
  if (current) return *current;
  static X11WindowPicker real;
  return real;
}

void WindowPicker::SetCurrent(WindowPicker* picker) { current = picker; }
