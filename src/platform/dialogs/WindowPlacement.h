#pragma once
#include <QPoint>
#include <QRect>

class QWidget;

// Where a window of ours opens. Positions are Qt's widget coordinates, which differ from screen
// pixels when the screen is scaled; every window opens wholly on its screen.
namespace WindowPlacement {
// The top-left nearest to rect's own that puts rect wholly inside area; a rect larger than the
// area keeps its top-left corner on it.
QPoint Inside(const QRect& rect, const QRect& area);
// Centres the window on the first screen of the screen list, then keeps it on that screen (as
// KeepOnScreenWhenShown).
void CentreOnFirstScreen(QWidget* window);
// Centres the window on the usable part of the main screen, its frame included once the window
// manager has framed it, and keeps it there.
void CentreOnMainScreen(QWidget* window);
// Moves the window, its frame included once the window manager has given it one, wholly onto the
// usable part of the screen that holds its centre (the main screen when none does). A window
// larger than that is made smaller when it can be resized.
void KeepOnScreen(QWidget* window);
// KeepOnScreen for a window about to be shown, and once more when the window manager has framed it
// (for a window not yet shown).
void KeepOnScreenWhenShown(QWidget* window);
}  // namespace WindowPlacement
