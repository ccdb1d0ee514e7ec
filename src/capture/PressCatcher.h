#pragma once
#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>

class QTimer;

// Holds the mouse for the rest of a gesture whose press accepted a region selection: the press
// that accepts may be the first of the user's double press (it comes within the double-press time
// of the drag's own press), and once the overlay has gone the second press, or a release, would
// land on whatever lies below, the desktop or another program's window, which would take the
// keyboard from the window the shot opens. A small window off the screen grabs the pointer, so
// every press and release goes to it, until the gesture is over: the buttons up, and the second
// press it still had to come seen, or not come within the double-press time. The keyboard stays
// where it is.
class PressCatcher : public QWidget {
  Q_OBJECT
public:
  // Takes the pointer from the press being handled now. secondPressToCome: the press may be the
  // first of the user's double press (the one before it was a drag, not a click).
  static void Catch(bool secondPressToCome);
  // Gives the pointer back at once (another overlay takes it).
  static void EndAll();
  // Whether a catch holds the pointer.
  static bool Catching();
  // Runs the event loop until no catch holds the pointer.
  static void WaitUntilDone();

signals:
  void Ended();

private:
  PressCatcher();
  ~PressCatcher() override;
  void start(bool secondPressToCome);
  void poll();
  // A press of the gesture, seen held or by its event.
  void sawPress();
  void mousePressEvent(QMouseEvent* event) override;
  void end();

  QTimer* poll_ = nullptr;
  // When the latest press of the gesture was seen, in ticks.
  int64_t lastPress_ = 0;
  // Presses the gesture may still bring, and whether a button read as held at the last poll.
  int pressesToCome_ = 0;
  bool buttonWasDown_ = true;
  // Whatever the buttons say, the pointer is given back after a while: a button that reads as
  // held forever must not keep the desktop from the user.
  QElapsedTimer held_;
  bool ended_ = false;
};
