#pragma once
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class FrameSeries;
class MovieExporter;
class MoviePlayer;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The result window of a recording: its figures, the compression settings, saving the movie with
// its progress and time estimate, and then the saved movie in a player. Closing it discards the
// recording's frames.
class wMovieDisplay : public QWidget {
  Q_OBJECT
public:
  wMovieDisplay();
  ~wMovieDisplay() override;

  void initWithExporter(std::shared_ptr<MovieExporter> exporter);
  // A new window for a recording that has just ended; the accessor returns it from now on.
  static class wMovieDisplay* ForNewRecording();
  // Shows why the recording ended by itself; an empty reason hides the line.
  void ShowStopReason(const QString& reason);
  // A recording that kept no frame: the window says so with why, in place of the progress, and
  // offers nothing to save; frames is its (empty) store, discarded when the window closes.
  void ShowNoFrames(std::shared_ptr<FrameSeries> frames, const QString& reason);
  // True while the window holds a recording that was not saved.
  bool Unsaved() const;
  // Drops the recording without asking, as Delete would; a movie being written is left to its
  // writer. For a quit that cannot ask.
  void DiscardUnsaved();
  // True once the window has agreed to close (its deletion may still be pending).
  bool Closing() const { return closing_; }
  // The time-remaining read-out from the progress bar and startTime.
  void updateTimeEstimate();
  void Show();

  void PushButton1_Action();  // Show In File Manager
  void PushButton2_Action();  // Open In Movie Player
  void PushButton4_Action();  // Save
  void PushButton5_Action();  // Delete
  void PushButton6_Action();  // Settings

  // Ticks (60 a second) when the current write began.
  double startTime = 0;
  std::shared_ptr<MovieExporter> theExporter;
  // The saved movie's path; empty after a cancelled dialog.
  QString MovieDestination;

  // The save dialog, given the window it belongs to; tests install their own. An empty text is a
  // cancelled dialog.
  static std::function<QString(QWidget* over)> ChooseDestination;
  // The platform's save dialog for a movie, ChooseDestination's own, over over's window.
  static QString AskDestination(QWidget* over = nullptr);

  QStackedWidget* PagePanel1;
  QLabel* StaticText7;
  QLabel* picSize;
  QLabel* movieLength;
  QLabel* framespersecond;
  QLabel* filesize;
  QGroupBox* GroupBox1;
  QProgressBar* ProgressBar1;
  QLabel* StaticText1;
  QPushButton* PushButton6;
  QPushButton* PushButton5;
  QPushButton* PushButton4;
  MoviePlayer* MoviePlayer1;
  QPushButton* PushButton2;
  QPushButton* PushButton1;
  // Page 2's note when the saved file cannot be played.
  QLabel* MovieMessage;
  // Page 1's line saying why the recording ended early; hidden otherwise.
  QLabel* StopReason;
  // Page 1's note, in the progress group's place, that the recording kept no frame; hidden otherwise.
  QLabel* NoFrames;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  // Drops the frames and the unfinished temporary movie of this window's recording.
  void DiscardRecording();
  // Drops the movie writer and its unfinished temporary movie.
  void DropExporter();

  std::shared_ptr<FrameSeries> frames_;
  // Set by Delete: the one-click discard asks nothing.
  bool discardChosen_ = false;
  bool closing_ = false;
};

// The implicit instance: the result window of the last recording or of the save under way,
// while it is open; else a new one.
wMovieDisplay* wMovieDisplay();
