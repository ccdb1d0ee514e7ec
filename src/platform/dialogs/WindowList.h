#pragma once
#include <QList>

class QWidget;

// The application's open windows, back to front in the order the user last activated them.
// Qt lists top-level widgets in no useful order, so the order is recorded here from the
// windows' own show and activation events.
class WindowList {
public:
  // Starts recording the order; call once the QApplication exists. Later calls do nothing.
  static void Track();
  // Whether w is one of our real windows: not a menu, tool tip or the tray icon's own widget
  // (on X11 Qt draws the tray icon in a top-level widget of ours, embedded in the tray).
  static bool IsListed(const QWidget* w);
  // Visible listed windows, the one
  // activated or shown last at the end.
  static QList<QWidget*> Windows();
  static int Count();
  // The visible window activated or shown last; nullptr when none.
  static QWidget* Front();
  // Makes w the front window now, before its activation comes back from the window manager.
  static void BringForward(QWidget* w);
  // Leaves w out: a window of ours that is no window to the user (one that only holds the mouse).
  static void Unlist(QWidget* w);
};
