#pragma once
#include <QImage>
#include <QWidget>
#include <memory>

class MovieDecoder;
class QSlider;
class QTimer;
class QToolButton;

// A small movie player: the picture above a controller bar with play/pause, step back, step
// forward and a position slider. It does not start by itself, loop or resize itself to the movie.
// Its controls are reached by Tab; with the focus anywhere in it, Space plays and pauses (a focused
// button is pressed instead, as buttons are), Left and Right step a frame, Home and End go to the
// first and last frame, and the focused slider moves by its own keys. Return is left to the window.
class MoviePlayer : public QWidget {
  Q_OBJECT
public:
  // Height of the controller bar below the picture.
  static constexpr int kControllerHeight = 16;
  // The least room for the picture above the bar.
  static constexpr int kLeastPictureHeight = 16;

  explicit MoviePlayer(QWidget* parent = nullptr);
  ~MoviePlayer() override;

  // Takes the movie and shows its first frame; nullptr empties the player.
  void SetMovie(std::unique_ptr<MovieDecoder> movie);
  bool HasMovie() const { return bool(movie_); }

  void Play();
  void Pause();
  void StepForward();
  void StepBackward();
  // Shows frame index (clamped to the movie); pauses nothing.
  void SetPosition(int32_t index);

  int32_t Position() const { return position_; }
  bool IsPlaying() const;
  // The frame shown, at the movie's own size.
  QImage CurrentFrame() const { return frame_; }
  // Where the picture is drawn, in the player's coordinates.
  QRect PictureRect() const;
  // The wanted geometry grown about its centre to the player's minimum size, which keeps every
  // control of the bar usable (a movie one pixel wide would otherwise leave no room for them).
  QRect UsableGeometry(const QRect& wanted) const;

  QToolButton* PlayButton;
  QToolButton* StepBackButton;
  QToolButton* StepForwardButton;
  QSlider* PositionSlider;

signals:
  void PositionChanged(int32_t index);
  // Playing reached the last frame and stopped.
  void Finished();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  // Reads the next frame in order; false at the end.
  bool advance();
  void showFrame(const QImage& picture, int32_t index);
  void playTick();
  void updateControls();

  std::unique_ptr<MovieDecoder> movie_;
  QImage frame_;
  int32_t position_ = -1;
  QTimer* timer_;
};
