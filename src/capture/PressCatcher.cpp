#include "capture/PressCatcher.h"

#include "capture/SelectionModel.h"
#include "platform/Clock.h"
#include "platform/ScreenGrabber.h"
#include "platform/dialogs/WindowList.h"
#include "shell/RunTools.h"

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
  // Out of the window manager's hands and never given the keyboard: it only holds the pointer, and
  // is none of the program's windows to bring forward or count.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                 Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  WindowList::Unlist(this);
  // Off every screen: nothing of it shows, yet it is mapped, which a grab needs.
  setGeometry(-100, -100, 1, 1);
  poll_ = new QTimer(this);
  poll_->setInterval(kPollMs);
  connect(poll_, &QTimer::timeout, this, &PressCatcher::poll);
}

PressCatcher::~PressCatcher() = default;

void PressCatcher::Catch(bool secondPressToCome) {
  if (current && !current->ended_) {
    // A press of a gesture already held.
    current->sawPress();
    return;
  }
  auto* catcher = new PressCatcher();
  current = catcher;
  catcher->start(secondPressToCome);
}

void PressCatcher::start(bool secondPressToCome) {
  // Counted from when the press is handled, which is never before it was made.
  lastPress_ = Clock::Current().Ticks();
  pressesToCome_ = secondPressToCome ? 1 : 0;
  held_.start();
  RunTools::DebugWrite(QStringLiteral("PressCatcher: the pointer is held for the rest of the gesture"));
  show();
  // The press's own grab (the overlay's) passes to this window, which stays mapped when the
  // overlay goes.
  grabMouse();
  poll_->start();
}

void PressCatcher::sawPress() {
  // Counted from now: its event may have waited to be handled.
  lastPress_ = Clock::Current().Ticks();
  if (pressesToCome_ > 0) --pressesToCome_;
}

void PressCatcher::poll() {
  // The buttons as they are now: a modal dialog that post-processing opens keeps the events of
  // this window from it. A press held between two reads is a new one.
  const bool down = ScreenGrabber::Current().MouseButtonDown();
  if (down && !buttonWasDown_) sawPress();
  buttonWasDown_ = down;
  if (!down && (pressesToCome_ == 0 || Clock::Current().Ticks() - lastPress_ >= SelectionModel::kDoublePressTicks))
    end();
  if (!ended_ && held_.elapsed() >= kLongestMs) end();
}

void PressCatcher::mousePressEvent(QMouseEvent* event) {
  if (!buttonWasDown_) sawPress();
  buttonWasDown_ = true;
  event->accept();
}

void PressCatcher::end() {
  if (ended_) return;
  ended_ = true;
  RunTools::DebugWrite(QStringLiteral("PressCatcher: the pointer is given back"));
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
