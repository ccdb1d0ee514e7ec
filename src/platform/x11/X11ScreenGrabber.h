#pragma once
#include "platform/ScreenGrabber.h"

#include <QByteArray>

#include <memory>

class X11Connection;

// Grabs the root window of an X server: through MIT-SHM when the server shares memory with us,
// else through XGetImage. Desktop coordinates put the primary monitor's top-left at (0, 0).
class X11ScreenGrabber : public ScreenGrabber {
public:
  // An empty name means $DISPLAY.
  explicit X11ScreenGrabber(const QByteArray& displayName = {});
  ~X11ScreenGrabber() override;

  // Parts of the rectangle outside the root window are black; null for an empty rectangle or
  // when the server refused the grab.
  QImage Grab(const QRect& desktopRect) override;
  QImage GrabInto(const QRect& desktopRect, QImage&& spare) override;
  QPoint MousePosition() override;
  bool MouseButtonDown() override;
  // Sets up the shared-memory image for the rectangle and has the server fill it once.
  void Prepare(const QRect& desktopRect) override;

  bool ok() const;
  // Whether the last grab went through shared memory.
  bool LastGrabShared() const { return lastShared_; }
  // Off forces XGetImage, as on a server without MIT-SHM.
  void SetSharedMemoryAllowed(bool allowed);

private:
  struct SharedImage;
  QPoint Origin();
  // The shared-memory image for a grab of that size, made when missing; false when it cannot be.
  bool ensureShared(const QRect& rootRect);
  bool GrabShared(const QRect& rootRect, QImage& into, const QPoint& at);
  bool GrabPlain(const QRect& rootRect, QImage& into, const QPoint& at);
  void DropShared();

  std::unique_ptr<X11Connection> connection_;
  std::unique_ptr<SharedImage> shared_;
  bool shmAvailable_ = false;
  bool lastShared_ = false;
};
