/*
 * Wraps a precise QTimer: changing the mode, or the period while the timer is on, restarts it from
 * the full period, single-shot for mode 1 and repeating for 2, and each timeout calls Action.
 */
#include "platform/Timer.h"

#include <QTimer>

Timer::Timer(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, &Timer::fire);
}

Timer::~Timer() = default;

void Timer::SetPeriod(int ms) {
  period_ = ms < 0 ? 0 : ms;
  if (mode_ != 0) restart();
}

void Timer::SetMode(int mode) {
  if (mode == mode_) return;
  mode_ = mode;
  restart();
}

void Timer::restart() {
  timer_->stop();
  if (mode_ == 1 || mode_ == 2) {
    timer_->setSingleShot(mode_ == 1);
    timer_->start(period_);
  }
}

void Timer::fire() {
  if (mode_ == 1) mode_ = 0;  // a one-shot timer switches itself off
  Action();
}
