#pragma once
#include <QLatin1String>

// Names a control after its window's layout and puts it at its place there; windows are laid out
// at fixed positions, so every control needs both.
template <typename W>
W* PlacedControl(W* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}
