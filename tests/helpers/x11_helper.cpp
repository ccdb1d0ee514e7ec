// A small GUI program that tests run on the xcb platform against their private Xvfb, for what
// needs a real X clipboard owner: it puts things on the clipboard, reads it, or picks a window,
// prints one line of result and then keeps serving the clipboard until its input closes.
//
//   x11_helper copy-image WIDTH HEIGHT RRGGBB   -> "ready"
//   x11_helper copy-text TEXT                   -> "ready"
//   x11_helper read-image                       -> "WIDTH HEIGHT RRGGBB" (the top-left pixel) or "none"
//   x11_helper pick                             -> "picked X Y WIDTH HEIGHT RRGGBB" (the centre pixel) or "cancelled"
#include "platform/desktop/Clipboard.h"
#include "platform/x11/X11WindowPicker.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {
// Stops a helper that a failed test forgot.
constexpr int kLifetimeMs = 60000;

void Say(const QString& line) {
  std::fputs(qPrintable(line + "\n"), stdout);
  std::fflush(stdout);
}

QString Hex(QRgb colour) { return QString::number(colour & 0xFFFFFF, 16).rightJustified(6, '0'); }
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const QString mode = args.value(1);

  if (mode == "copy-image") {
    QImage picture(args.value(2).toInt(), args.value(3).toInt(), QImage::Format_RGB32);
    picture.fill(QColor::fromRgb(0xFF000000u | args.value(4).toUInt(nullptr, 16)));
    Clipboard::SetImage(picture);
    Say("ready");
  } else if (mode == "copy-text") {
    Clipboard::SetText(args.value(2));
    Say("ready");
  } else if (mode == "read-image") {
    const QImage picture = Clipboard::Image();
    Say(picture.isNull() ? QString("none")
                         : QString("%1 %2 %3").arg(picture.width()).arg(picture.height()).arg(Hex(picture.pixel(0, 0))));
    return 0;
  } else if (mode == "pick") {
    X11WindowPicker picker({}, kLifetimeMs / 2);
    const WindowPicker::Result result = picker.PickWindow();
    const QRect r = result.rect;
    Say(result.picked ? QString("picked %1 %2 %3 %4 %5")
                            .arg(r.x())
                            .arg(r.y())
                            .arg(r.width())
                            .arg(r.height())
                            .arg(Hex(result.picture.pixel(r.width() / 2, r.height() / 2)))
                      : QString("cancelled"));
  } else {
    Say("unknown mode");
    return 2;
  }

  // Serve the clipboard until the test closes our input.
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char buffer[256];
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
  });
  QTimer::singleShot(kLifetimeMs, &app, &QApplication::quit);
  return app.exec();
}
