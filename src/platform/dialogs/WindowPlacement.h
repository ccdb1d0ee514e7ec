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
// Centres the window over the window over belongs to, its frame included once framed, wholly on
// the usable part of that window's screen; on the main screen (as CentreOnMainScreen) when over is
// null or not shown. A dialog of a window's command opens so, on its window's monitor wherever the
// pointer is.
void CentreOver(QWidget* window, QWidget* over);
// As CentreOver, but centred on the usable part of over's screen rather than over its window.
void CentreOnScreenOf(QWidget* window, QWidget* over);
// The shown top-level window that over belongs to, the one a dialog of its command is transient
// for; nullptr when over is null or its window is not shown (the dialog then has no window).
QWidget* OwnerWindow(QWidget* over);
// Makes a window of ours that lives on its own (not owned, not deleted with it) transient for
// over's window, as a dialog is for its owner; nothing when over has no shown window. The window
// must be of a dialog's kind (Qt::Dialog): X11 takes no other as transient.
void TransientFor(QWidget* window, QWidget* over);
// Hands the keyboard back to over's window once a dialog of its command has closed: a window
// manager may leave it with no window when a dialog and a question over it (the toolkit's own
// "replace?") close one right after the other. Nothing when that window is gone or active already.
void GiveBackKeyboard(QWidget* over);
// Moves the window, its frame included once the window manager has given it one, wholly onto the
// usable part of the screen that holds its centre (the main screen when none does). A window
// larger than that is made smaller when it can be resized.
void KeepOnScreen(QWidget* window);
// KeepOnScreen for a window about to be shown, and once more when the window manager has framed it
// (for a window not yet shown).
void KeepOnScreenWhenShown(QWidget* window);
}  // namespace WindowPlacement
