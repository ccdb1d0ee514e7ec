#pragma once

class QWidget;

// Sets the Tab order of a window's controls to its layout's reading order: row by row from the
// top, left to right within a row. A control that takes no focus but holds others (a group box, a
// page) is a block of its own, whose controls follow one another. Windows are laid out at fixed
// places, so the order of creation says nothing about where a control sits.
namespace LayoutTabOrder {
void Apply(QWidget* window);
}
