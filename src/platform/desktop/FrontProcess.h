#pragma once

class QWidget;

// Bringing this application and its windows forward, as the window manager allows.
class FrontProcess {
public:
  // Raises and activates only the application's front window, when it has a visible one.
  static void BringToFront();
  // Shows a window of ours in front of the others, ready for the keyboard, and makes it the
  // application's front window; a minimised one is restored first. Every road that shows one of
  // our windows comes here. A floating window of ours that covers it wholly keeps the keyboard:
  // keys must not go to a window the user cannot see.
  static void ShowWindow(QWidget* window);
  // A click on the program's icon, or a second launch: the front window comes back, restored, on
  // top and active; the one in sight before one that is minimised. False when no window is open.
  static bool Reopen();
  // The visible floating window of ours (one that stays in front of the others) that covers all of
  // window; nullptr when none does.
  static QWidget* CoveringFloat(const QWidget* window);
  // A window a hot key opens (the tools window, a region's overlay) while a question or dialog
  // waits on the user: made to belong to it, so that its modality does not keep the mouse and
  // keys from the new window. Opened while none waits, it belongs to none.
  static void OverWaitingDialog(QWidget* window);
};
