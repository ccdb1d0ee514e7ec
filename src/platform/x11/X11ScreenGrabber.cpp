/*
 * Grabs rectangles of an X server's root window into opaque 32-bit RGB pictures, taking desktop
 * coordinates and moving them into root coordinates by the primary monitor's top-left. GrabInto
 * clips the rectangle to the root window and blacks out the rest. It then tries a MIT-SHM grab
 * into a cached shared image and falls back to XGetImage; both paths hand the server's image to
 * CopyInto. The shared image is kept between grabs of one size and rebuilt when the size changes,
 * and DropShared releases it on destruction and when shared memory is switched off. Server errors
 * are found by comparing the connection's error count before and after a request.
 */
#include "platform/x11/X11ScreenGrabber.h"

#include "platform/pictures/PictureMemory.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Screens.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

// The shared-memory image of the last grab size, kept for the next grab of that size (the movie
// recorder grabs the same rectangle many times).
struct X11ScreenGrabber::SharedImage {
  // After ensureShared this points into our shared segment, so DropShared must null its data
  // before XDestroyImage.
  XImage* image = nullptr;
  XShmSegmentInfo info{};
};

namespace {
// Copies an image that the server filled into the picture at the given place.
void CopyInto(const XImage* image, QImage& into, const QPoint& at) {
  // The fast path needs pixels laid out as 0x00RRGGBB in host byte order, the same as QRgb, so
  // each row is copied word for word with only the alpha byte set.
  const bool plainRgb = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                        image->green_mask == 0xFF00 && image->blue_mask == 0xFF &&
                        image->byte_order == (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? LSBFirst : MSBFirst);
  if (plainRgb) {
    for (int y = 0; y < image->height; ++y) {
      const auto* from = reinterpret_cast<const quint32*>(image->data + qsizetype(y) * image->bytes_per_line);
      auto* to = reinterpret_cast<QRgb*>(into.scanLine(at.y() + y)) + at.x();
      // The server leaves the unused top byte as it likes; the picture is opaque.
      for (int x = 0; x < image->width; ++x) to[x] = from[x] | 0xFF000000u;
    }
    return;
  }
  // Any other visual: take each pixel apart by the visual's masks.
  auto channel = [](unsigned long pixel, unsigned long mask) -> int {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // A field is scaled to 0..255 by its own width: for mask 0xF800 the shift is 11 and max is 31,
    // so a field of 31 gives 255 and 16 gives 16*255/31 = 131.
    const unsigned long max = mask >> shift;
    return int(((pixel & mask) >> shift) * 255 / max);
  };
  // XGetPixel takes a non-const image; the cast only lets it be called, and nothing is written
  // through it.
  XImage* source = const_cast<XImage*>(image);
  for (int y = 0; y < image->height; ++y) {
    auto* to = reinterpret_cast<QRgb*>(into.scanLine(at.y() + y)) + at.x();
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(source, x, y);
      to[x] = qRgb(channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                   channel(pixel, image->blue_mask));
    }
  }
}
}  // namespace

X11ScreenGrabber::X11ScreenGrabber(const QByteArray& displayName)
    : connection_(std::make_unique<X11Connection>(displayName)) {
  // With no connection the grabber stays on XGetImage.
  if (connection_->ok()) shmAvailable_ = XShmQueryExtension(connection_->display());
}

X11ScreenGrabber::~X11ScreenGrabber() { DropShared(); }

bool X11ScreenGrabber::ok() const { return connection_->ok(); }

void X11ScreenGrabber::SetSharedMemoryAllowed(bool allowed) {
  // Allowing asks the server again, so it cannot turn MIT-SHM on for a server without it, and it
  // retries after a failed attach turned it off.
  shmAvailable_ = allowed && connection_->ok() && XShmQueryExtension(connection_->display());
  if (!shmAvailable_) DropShared();
}

QPoint X11ScreenGrabber::Origin() {
  const QList<QRect> monitors = X11Screens::RootMonitors(connection_->display());
  // Without a display the origin is (0, 0).
  return monitors.isEmpty() ? QPoint() : monitors.first().topLeft();
}

void X11ScreenGrabber::DropShared() {
  if (!shared_) return;
  Display* display = connection_->display();
  XShmDetach(display, &shared_->info);
  // The sync makes the server let go of the segment before we detach it.
  XSync(display, False);
  // The segment is ours, not Xlib's: detach it ourselves, and keep XDestroyImage off it.
  shared_->image->data = nullptr;
  XDestroyImage(shared_->image);
  // The segment was marked for removal when made, so this detach frees it.
  shmdt(shared_->info.shmaddr);
  shared_.reset();
}

bool X11ScreenGrabber::ensureShared(const QRect& rootRect) {
  Display* display = connection_->display();
  const int screen = DefaultScreen(display);
  // The cached image is keyed only by size; the position is given to each XShmGetImage.
  if (shared_ && (shared_->image->width != rootRect.width() || shared_->image->height != rootRect.height()))
    DropShared();
  if (!shared_) {
    auto fresh = std::make_unique<SharedImage>();
    fresh->image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                                   ZPixmap, nullptr, &fresh->info, rootRect.width(), rootRect.height());
    if (!fresh->image) return false;
    // The segment is as large as Xlib's layout of the image for the default visual and depth.
    fresh->info.shmid = shmget(IPC_PRIVATE, size_t(fresh->image->bytes_per_line) * fresh->image->height,
                               IPC_CREAT | 0600);
    if (fresh->info.shmid < 0) {
      XDestroyImage(fresh->image);
      return false;
    }
    // shmat reports failure as (char*)-1, which is checked below before attaching.
    fresh->info.shmaddr = fresh->image->data = static_cast<char*>(shmat(fresh->info.shmid, nullptr, 0));
    fresh->info.readOnly = False;
    // XShmAttach can fail only later as a server error, so the error count before it is kept to
    // compare.
    const unsigned long before = connection_->SyncErrorCount();
    const bool attached = fresh->info.shmaddr != reinterpret_cast<char*>(-1) &&
                          XShmAttach(display, &fresh->info) && connection_->SyncErrorCount() == before;
    // Marked for removal now, so the segment goes away with the last detach even after a crash.
    shmctl(fresh->info.shmid, IPC_RMID, nullptr);
    if (!attached) {
      // A server on another machine has the extension but cannot see our memory.
      if (fresh->info.shmaddr != reinterpret_cast<char*>(-1)) shmdt(fresh->info.shmaddr);
      fresh->image->data = nullptr;
      XDestroyImage(fresh->image);
      // Later grabs go straight to XGetImage until SetSharedMemoryAllowed(true) asks again.
      shmAvailable_ = false;
      return false;
    }
    shared_ = std::move(fresh);
  }
  return true;
}

bool X11ScreenGrabber::GrabShared(const QRect& rootRect, QImage& into, const QPoint& at) {
  if (!ensureShared(rootRect)) return false;
  Display* display = connection_->display();
  const unsigned long before = connection_->SyncErrorCount();
  const bool got = XShmGetImage(display, DefaultRootWindow(display), shared_->image, rootRect.x(), rootRect.y(),
                                AllPlanes);
  // The shared image is kept on failure; GrabInto then tries XGetImage.
  if (!got || connection_->SyncErrorCount() != before) return false;
  CopyInto(shared_->image, into, at);
  return true;
}

bool X11ScreenGrabber::GrabPlain(const QRect& rootRect, QImage& into, const QPoint& at) {
  Display* display = connection_->display();
  const unsigned long before = connection_->SyncErrorCount();
  XImage* image = XGetImage(display, DefaultRootWindow(display), rootRect.x(), rootRect.y(), unsigned(rootRect.width()),
                            unsigned(rootRect.height()), AllPlanes, ZPixmap);
  if (!image || connection_->SyncErrorCount() != before) {
    if (image) XDestroyImage(image);
    return false;
  }
  CopyInto(image, into, at);
  XDestroyImage(image);
  return true;
}

// An empty spare is never reusable, so a fresh picture is made.
QImage X11ScreenGrabber::Grab(const QRect& desktopRect) { return GrabInto(desktopRect, QImage()); }

QImage X11ScreenGrabber::GrabInto(const QRect& desktopRect, QImage&& spare) {
  // Cleared first so every early return reports a plain grab.
  lastShared_ = false;
  if (!ok() || desktopRect.width() <= 0 || desktopRect.height() <= 0) return QImage();
  // The spare must be unshared: writing into a shared QImage would detach and copy it, and the
  // other holder's pixels must not change.
  const bool reusable =
      spare.size() == desktopRect.size() && spare.format() == QImage::Format_RGB32 && spare.isDetached();
  QImage picture = reusable ? std::move(spare) : PictureMemory::NewPicture(desktopRect.size(), QImage::Format_RGB32);
  if (picture.isNull()) return QImage();  // too large to hold

  Display* display = connection_->display();
  const int screen = DefaultScreen(display);
  // Example: with the primary at root (1920, 0), desktop (-2000, 0, 300, 200) becomes root (-80,
  // 0, 300, 200); visible is (0, 0, 220, 200) and at is (80, 0), so the left 80 columns stay
  // black.
  const QRect rootRect = desktopRect.translated(Origin());
  const QRect visible = rootRect & QRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
  // When nothing is clipped every pixel is overwritten, so a reused spare needs no fill.
  if (visible != rootRect) picture.fill(Qt::black);
  // A rectangle wholly off the root window gives an all-black picture, not a null one.
  if (visible.isEmpty()) return picture;

  const QPoint at = visible.topLeft() - rootRect.topLeft();
  if (shmAvailable_ && GrabShared(visible, picture, at)) {
    lastShared_ = true;
    return picture;
  }
  if (GrabPlain(visible, picture, at)) return picture;
  return QImage();
}

void X11ScreenGrabber::Prepare(const QRect& desktopRect) {
  if (!ok() || !shmAvailable_ || desktopRect.isEmpty()) return;
  Display* display = connection_->display();
  const int screen = DefaultScreen(display);
  // Clipped as GrabInto clips, so the first grab of this rectangle finds an image of the same
  // size.
  const QRect visible =
      desktopRect.translated(Origin()) & QRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
  if (visible.isEmpty() || !ensureShared(visible)) return;
  // The server's fill and our read touch every page of the segment on both sides, which a first
  // grab would otherwise pay for. A failure here only leaves that cost to the first grab.
  XShmGetImage(display, DefaultRootWindow(display), shared_->image, visible.x(), visible.y(), AllPlanes);
  // One read per 4096 bytes; volatile keeps the compiler from dropping the reads.
  for (qsizetype i = 0; i < qsizetype(shared_->image->bytes_per_line) * shared_->image->height; i += 4096)
    (void)*static_cast<volatile char*>(shared_->image->data + i);
}

QPoint X11ScreenGrabber::MousePosition() {
  if (!ok()) return QPoint();
  Display* display = connection_->display();
  Window rootReturn = 0, child = 0;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned int mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask);
  // The pointer comes back in desktop coordinates, like the rectangles that Grab takes.
  return QPoint(rootX, rootY) - Origin();
}

bool X11ScreenGrabber::MouseButtonDown() {
  if (!ok()) return false;
  Display* display = connection_->display();
  Window rootReturn = 0, child = 0;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask))
    return false;
  // Any of buttons 1 to 5 counts as pressed.
  return (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
}
