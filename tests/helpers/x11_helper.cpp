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
//   x11_helper front-window                     -> "ready" once its window "Front Window" shows; the
//                                                  toolkit never hears of its minimised state. On
//                                                  "show", once the window is seen unmapped, brings
//                                                  it to the front as a show command does: "shown"
//                                                  (or "not unmapped"). On "freeze" says "frozen"
//                                                  and handles no event until the next line comes,
//                                                  then brings the program forward, shows a window
//                                                  "Marker" and says "forwarded"
//   x11_helper centred-window                   -> "shown" once a window "Centred" is centred on the main
//                                                  screen as our windows are and asked to show; then
//                                                  handles no event until its input has a line or
//                                                  closes, so nothing it does after seeing its
//                                                  frame moves it meanwhile
//   x11_helper cancel-keys                      -> "ready" once its window "Cancel Keys", watched for the keys
//                                                  that cancel a movie's writing, shows; then at each
//                                                  release of a key other than a modifier "cancelled" or
//                                                  "kept", and the watch starts afresh
#include "platform/CancelKeys.h"
#include "platform/desktop/Clipboard.h"
#include "platform/desktop/FrontProcess.h"
#include "platform/dialogs/WindowPlacement.h"
#include "platform/x11/X11WindowPicker.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QtGui/qguiapplication_platform.h>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#include <unistd.h>

namespace {
// Stops a helper that a failed test forgot.
constexpr int kLifetimeMs = 60000;

void Say(const QString& line) {
  std::fputs(qPrintable(line + "\n"), stdout);
  std::fflush(stdout);
}

QString Hex(QRgb colour) { return QString::number(colour & 0xFFFFFF, 16).rightJustified(6, '0'); }

// Swallows the property changes that carry a window's minimised state, and notes each unmap.
class StateDeafness : public QAbstractNativeEventFilter {
public:
  bool unmapped = false;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t kind = event->response_type & 0x7f;
    if (kind == XCB_UNMAP_NOTIFY) unmapped = true;
    if (kind != XCB_PROPERTY_NOTIFY) return false;
    const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    return property->atom == atom("WM_STATE") || property->atom == atom("_NET_WM_STATE");
  }

private:
  static xcb_atom_t atom(const char* name) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return XCB_NONE;
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return found;
  }
};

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

// Tells, at each key's release, whether the keys typed so far cancelled.
class CancelReport : public QObject {
protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease) {
      switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Control:
        case Qt::Key_Shift:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
          break;
        default:
          Say(CancelKeys::UserCancelled() ? "cancelled" : "kept");
          CancelKeys::Reset();
      }
    }
    return QObject::eventFilter(watched, event);
  }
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
  } else if (mode == "front-window") {
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Front Window"));
    window->setGeometry(200, 200, 300, 200);
    window->show();
    QTimer::singleShot(0, window, [] { Say("ready"); });
    // What a show command meets when it comes between the events of a minimise: the toolkit has
    // handled the unmap, but not yet the state changes that would tell it the window is minimised.
    static StateDeafness deaf;
    app.installNativeEventFilter(&deaf);
    auto* commands = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(commands, &QSocketNotifier::activated, &app, [&app, window] {
      char buffer[64] = {};
      if (read(STDIN_FILENO, buffer, sizeof buffer - 1) <= 0) {
        app.quit();
        return;
      }
      if (std::strncmp(buffer, "freeze", 6) == 0) {
        Say("frozen");
        // Events that come meanwhile (the window manager's minimise) wait unhandled, so the
        // toolkit still takes the window for mapped and not minimised.
        char next[64] = {};
        if (read(STDIN_FILENO, next, sizeof next - 1) <= 0) return;
        FrontProcess::BringToFront();
        // Mapped after any request of the call above: once the window manager has it, it has
        // handled those requests too.
        auto* marker = new QWidget;
        marker->setWindowTitle(QStringLiteral("Marker"));
        marker->setGeometry(20, 20, 100, 60);
        marker->show();
        Say("forwarded");
        return;
      }
      if (std::strncmp(buffer, "show", 4) != 0) return;
      QElapsedTimer waited;
      waited.start();
      while (!deaf.unmapped && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      if (!deaf.unmapped) {
        Say("not unmapped");
        return;
      }
      deaf.unmapped = false;
      FrontProcess::ShowWindow(window);
      Say("shown");
    });
    QTimer::singleShot(kLifetimeMs, &app, &QApplication::quit);
    return app.exec();
  } else if (mode == "centred-window") {
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Centred"));
    window->resize(300, 200);
    WindowPlacement::CentreOnMainScreen(window);
    window->show();
    // The map request goes out now; what the server sends back waits unhandled.
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) xcb_flush(x11->connection());
    Say("shown");
    char line[64] = {};
    if (read(STDIN_FILENO, line, sizeof line - 1) < 0) return 1;
    return 0;
  } else if (mode == "cancel-keys") {
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Cancel Keys"));
    window->setGeometry(100, 100, 300, 200);
    CancelKeys::Watch(window);
    static CancelReport report;
    window->installEventFilter(&report);
    window->show();
    window->activateWindow();
    QTimer::singleShot(0, window, [] { Say("ready"); });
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
