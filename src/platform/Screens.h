#pragma once
#include <QList>
#include <QRect>

// The screens in desktop coordinates: the main screen first, its top-left at (0, 0); other
// screens may lie at negative coordinates. Tests install their own with made-up geometries.
class Screens {
public:
  virtual ~Screens() = default;
  virtual QList<QRect> List() = 0;
  int Count() { return int(List().size()); }
  // Where the main screen's top-left lies on the X root window: desktop coordinates plus this
  // are root coordinates, in screen pixels.
  virtual QPoint Origin() { return {}; }
  // The geometry to give a top-level widget so that it covers exactly this desktop rectangle:
  // placed on the root window and in Qt's device-independent pixels, which differ from screen
  // pixels when the screen is scaled.
  QRect WidgetGeometry(const QRect& desktopRect);

  static Screens& Current();
  // Installs a screen list for the process; nullptr restores the real one. The caller keeps ownership.
  static void SetCurrent(Screens* screens);
};
