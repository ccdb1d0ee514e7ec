#pragma once
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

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

  // The save dialog; tests install their own. An empty text is a cancelled dialog.
  static std::function<QString()> ChooseDestination;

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

protected:
  void closeEvent(QCloseEvent* event) override;
};

// The implicit instance: the open result window, or a new one.
wMovieDisplay* wMovieDisplay();
