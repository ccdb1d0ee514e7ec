#pragma once

// Bringing this application forward, as the window manager allows.
class FrontProcess {
public:
  // Raises and activates only the application's front window, when it has a visible one.
  static void BringToFront();
};
