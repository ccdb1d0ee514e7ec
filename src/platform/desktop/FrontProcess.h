#pragma once

class QWidget;

// Bringing this application and its windows forward, as the window manager allows.
class FrontProcess {
public:
  // Raises and activates only the application's front window, when it has a visible one.
  static void BringToFront();
  // Shows a window of ours in front of the others, ready for the keyboard, and makes it the
  // application's front window; a minimised one is restored first. Every road that shows one of
  // our windows comes here.
  static void ShowWindow(QWidget* window);
};
