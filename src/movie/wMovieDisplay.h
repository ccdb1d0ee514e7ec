#pragma once
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class MovieExporter;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The result window of a recording: its figures, the compression settings, and saving the movie
// with its progress. Closing it discards the recording's frames.
class wMovieDisplay : public QWidget {
  Q_OBJECT
public:
  wMovieDisplay();
  ~wMovieDisplay() override;

  void initWithExporter(std::shared_ptr<MovieExporter> exporter);
  void updateTimeEstimate();
  void Show();

  void PushButton4_Action();  // Save
  void PushButton5_Action();  // Delete
  void PushButton6_Action();  // Settings

  double startTime = 0;
  std::shared_ptr<MovieExporter> theExporter;
  QString MovieDestination;

  // The save dialog; tests install their own. An empty text is a cancelled dialog.
  static std::function<QString()> ChooseDestination;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  QStackedWidget* PagePanel1;
  QLabel* StaticText1;
  QProgressBar* ProgressBar1;
  QPushButton* PushButton4;
  QPushButton* PushButton5;
  QPushButton* PushButton6;
};

// The implicit instance: the open result window, or a new one.
wMovieDisplay* wMovieDisplay();
