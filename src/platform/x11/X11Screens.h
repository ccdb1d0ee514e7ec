#pragma once
#include "platform/Screens.h"

#include <QByteArray>

#include <memory>

class X11Connection;
struct _XDisplay;

// The X server's monitors (XRandR), the primary first, moved so the primary's top-left is (0, 0).
class X11Screens : public Screens {
public:
  // An empty name means $DISPLAY. Without a server the list is empty.
  explicit X11Screens(const QByteArray& displayName = {});
  ~X11Screens() override;

  QList<QRect> List() override;
  QPoint Origin() override;

  // The monitors of the display in root-window coordinates, the primary first; the whole root
  // window when the server reports no monitors. Empty without a display.
  static QList<QRect> RootMonitors(_XDisplay* display);
  // The same, as read from a server that speaks this RandR version (0.0 when it has none).
  static QList<QRect> RootMonitors(_XDisplay* display, int randrMajor, int randrMinor);

  // A monitor as the server reports it.
  struct ReportedMonitor {
    QRect rect;
    bool primary = false;
  };
  // The screens that the reported monitors make, in root coordinates: the primary first, the
  // others in the order reported, those without area left out.
  static QList<QRect> Arrange(const QList<ReportedMonitor>& reported);

private:
  std::unique_ptr<X11Connection> connection_;
};
