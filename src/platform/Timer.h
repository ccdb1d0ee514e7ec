#pragma once
#include <QObject>

class QTimer;

// A timer with a Period in milliseconds and a Mode: 0 off, 1 once, 2 repeating.
// Switching the Mode off and on again restarts the countdown from the full period.
class Timer : public QObject {
  Q_OBJECT
public:
  explicit Timer(QObject* parent = nullptr);
  ~Timer() override;

  int Period() const { return period_; }
  void SetPeriod(int ms);
  int Mode() const { return mode_; }
  void SetMode(int mode);

protected:
  // Runs each time the timer fires.
  virtual void Action() {}

private:
  void fire();
  void restart();

  QTimer* timer_;
  int period_ = 1000;
  int mode_ = 0;
};
