#pragma once
#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal delivered on the event thread. A write past
// a file-size limit (SIGXFSZ) fails like one on a full disk instead of ending the program.
class QuitSignals : public QObject {
  Q_OBJECT
public:
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;

  // True once a quit signal has come. Loops that wait without the event loop (the window
  // picker's) look here, so the signal is acted on at once instead of after the user's next step.
  static bool Received();

signals:
  void QuitRequested(int signalNumber);

private:
  QSocketNotifier* notifier_ = nullptr;
};
