#include "capture/PressCatcher.h"

#include "capture/SelectionModel.h"
#include "platform/Clock.h"
#include "platform/ScreenGrabber.h"

#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {
// How often the buttons are read while the pointer is held.
constexpr int kPollMs = 20;
// The longest the pointer is held, a button held down included.
constexpr qint64 kLongestMs = 5000;

QPointer<PressCatcher> current;
}  // namespace

PressCatcher::PressCatcher() {
  setObjectName(QStringLiteral("PressCatcher"));
  // Out of the window manager's hands and never given the keyboard: it only holds the pointer. Of
  // the kind the program's window list leaves out, so nothing brings it forward or counts it.
  setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                 Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  // Off every screen: nothing of it shows, yet it is mapped, which a grab needs.
  setGeometry(-100, -100, 1, 1);
  poll_ = new QTimer(this);
  poll_->setInterval(kPollMs);
  connect(poll_, &QTimer::timeout, this, &PressCatcher::poll);
}

PressCatcher::~PressCatcher() = default;

void PressCatcher::Catch() {
  if (current && !current->ended_) {
    // A press of a gesture already held: it only counts as the latest.
    current->lastPress_ = Clock::Current().Ticks();
    return;
  }
  auto* catcher = new PressCatcher();
  current = catcher;
  catcher->start();
}

void PressCatcher::start() {
  // Counted from when the press is handled, which is never before it was made.
  lastPress_ = Clock::Current().Ticks();
  held_.start();
  show();
  // The press's own grab (the overlay's) passes to this window, which stays mapped when the
  // overlay goes.
  grabMouse();
  poll_->start();
}

void PressCatcher::poll() {
  const int64_t now = Clock::Current().Ticks();
  // A press seen held counts from now: its event may still be waiting to be handled.
  if (ScreenGrabber::Current().MouseButtonDown()) lastPress_ = now;
  else if (now - lastPress_ >= SelectionModel::kDoublePressTicks) end();
  if (!ended_ && held_.elapsed() >= kLongestMs) end();
}

void PressCatcher::mousePressEvent(QMouseEvent* event) {
  lastPress_ = Clock::Current().Ticks();
  event->accept();
}

void PressCatcher::end() {
  if (ended_) return;
  ended_ = true;
  poll_->stop();
  releaseMouse();
  hide();
  emit Ended();
  deleteLater();
}

void PressCatcher::EndAll() {
  if (current) current->end();
}

bool PressCatcher::Catching() { return current && !current->ended_; }

void PressCatcher::WaitUntilDone() {
  if (!Catching()) return;
  QEventLoop loop;
  connect(current.data(), &PressCatcher::Ended, &loop, &QEventLoop::quit);
  loop.exec();
}
