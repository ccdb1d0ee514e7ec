// A small GUI program that tests run on the xcb platform against their private Xvfb, for what
// needs a real X clipboard owner: it puts things on the clipboard, reads it, or picks a window,
// prints one line of result and then keeps serving the clipboard until its input closes.
//
//   x11_helper copy-image WIDTH HEIGHT RRGGBB   -> "ready"
//   x11_helper copy-text TEXT                   -> "ready"
//   x11_helper read-image                       -> "WIDTH HEIGHT RRGGBB" (the top-left pixel) or "none"
//   x11_helper pick                             -> "picked X Y WIDTH HEIGHT RRGGBB" (the centre pixel) or "cancelled"
//   x11_helper drop-target X Y WIDTH HEIGHT     -> "ready" once its window "Drop Target" shows, then for each
//                                                  drag "entered" and "over" at each of its moves, and for each
//                                                  drop "dropped FILE|none WIDTHxHEIGHT|none" (the first file
//                                                  URL's path and the picture's size)
#include "platform/desktop/Clipboard.h"
#include "platform/x11/X11WindowPicker.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QWidget>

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

// Another program's window that takes drops of files and pictures, as a file manager or an editor.
class DropTarget : public QWidget {
public:
  DropTarget() {
    setWindowTitle(QStringLiteral("Drop Target"));
    setAcceptDrops(true);
  }

protected:
  void showEvent(QShowEvent*) override {
    if (!said_) QTimer::singleShot(0, this, [] { Say("ready"); });
    said_ = true;
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    event->acceptProposedAction();
    Say("entered");
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    event->acceptProposedAction();
    Say("over");
  }
  void dropEvent(QDropEvent* event) override {
    const QMimeData* data = event->mimeData();
    const QList<QUrl> urls = data->urls();
    const QString file = !urls.isEmpty() && urls.first().isLocalFile() ? urls.first().toLocalFile() : QString("none");
    const QImage picture = data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
    event->acceptProposedAction();
    Say(QString("dropped %1|%2").arg(file, picture.isNull() ? QString("none")
                                                             : QString("%1x%2").arg(picture.width()).arg(picture.height())));
  }

private:
  bool said_ = false;
};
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
  } else if (mode == "drop-target") {
    auto* target = new DropTarget;
    target->setGeometry(args.value(2).toInt(), args.value(3).toInt(), args.value(4).toInt(), args.value(5).toInt());
    target->setStyleSheet(QStringLiteral("background: #00c000"));
    target->show();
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
