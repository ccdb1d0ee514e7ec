#pragma once
// Shared by the benchmarks that grab a real X server: a known picture shown as the root window's
// background, and percentiles of timings.
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

namespace bench {
// Makes the picture the root window's background, so it is what a grab of the screen sees.
inline bool PaintRoot(Display* display, const QImage& picture) {
  const int screen = DefaultScreen(display);
  if (DefaultDepth(display, screen) != 24) return false;
  const Window root = DefaultRootWindow(display);
  QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
  const Pixmap pixmap = XCreatePixmap(display, root, unsigned(pixels.width()), unsigned(pixels.height()), 24);
  XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                               reinterpret_cast<char*>(pixels.bits()), unsigned(pixels.width()),
                               unsigned(pixels.height()), 32, int(pixels.bytesPerLine()));
  if (!image) return false;
  const GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, unsigned(pixels.width()), unsigned(pixels.height()));
  image->data = nullptr;  // the pixels are the QImage's
  XDestroyImage(image);
  XFreeGC(display, gc);
  XSetWindowBackgroundPixmap(display, root, pixmap);
  XClearWindow(display, root);
  XFreePixmap(display, pixmap);  // the root keeps its own reference
  XSync(display, False);
  return true;
}

inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace bench
