#include "movie/wMovieDisplay.h"

#include "movie/MovieExporter.h"
#include "movie/MovieManager.h"
#include "platform/CancelKeys.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "shell/LocalizedStrings.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

#include <cmath>

std::function<QString()> wMovieDisplay::ChooseDestination = [] {
  return QFileDialog::getSaveFileName(nullptr, QString(), QDir::home().filePath(QStringLiteral("Screen Movie.mov")),
                                      QStringLiteral("QuickTime movie (*.mov *.moov *.qt)"));
};

namespace {
QLabel* label(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}
}  // namespace

wMovieDisplay::wMovieDisplay() {
  setObjectName(QStringLiteral("wMovieDisplay"));
  setWindowTitle(LocalizedStrings::kFinishedMovie());
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(340, 270);
  PagePanel1 = new QStackedWidget(this);
  PagePanel1->setObjectName(QStringLiteral("PagePanel1"));
  PagePanel1->setGeometry(0, 0, 340, 270);
  auto* page1 = new QWidget(PagePanel1);
  auto* grid = new QGridLayout(page1);
  grid->addWidget(label(page1, "StaticText7", QStringLiteral("Movie Capture Complete")), 0, 0, 1, 3);
  grid->addWidget(label(page1, "StaticText8", QStringLiteral("Picture Size")), 1, 0);
  grid->addWidget(label(page1, "picSize", QStringLiteral("100 x 100")), 1, 1, 1, 2);
  grid->addWidget(label(page1, "StaticText10", QStringLiteral("Movie Length")), 2, 0);
  grid->addWidget(label(page1, "movieLength", QStringLiteral("4 Minutes")), 2, 1, 1, 2);
  grid->addWidget(label(page1, "StaticText12", QStringLiteral("Frames Per Second")), 3, 0);
  grid->addWidget(label(page1, "framespersecond", QStringLiteral("6.4")), 3, 1, 1, 2);
  grid->addWidget(label(page1, "StaticText14", QStringLiteral("File Size")), 4, 0);
  grid->addWidget(label(page1, "filesize", QStringLiteral("18 MB")), 4, 1, 1, 2);
  ProgressBar1 = new QProgressBar(page1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  grid->addWidget(ProgressBar1, 5, 0, 1, 3);
  StaticText1 = label(page1, "StaticText1", QStringLiteral("Time Remaining"));
  grid->addWidget(StaticText1, 6, 0, 1, 3);
  PushButton6 = button(page1, "PushButton6", QStringLiteral("Settings"));
  PushButton5 = button(page1, "PushButton5", QStringLiteral("Delete"));
  PushButton4 = button(page1, "PushButton4", QStringLiteral("Save"));
  PushButton4->setDefault(true);
  grid->addWidget(PushButton6, 7, 0);
  grid->addWidget(PushButton5, 7, 1);
  grid->addWidget(PushButton4, 7, 2);
  PagePanel1->addWidget(page1);
  PagePanel1->addWidget(new QWidget(PagePanel1));
  connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Action(); });
  connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Action(); });
  connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Action(); });
  CancelKeys::Watch(this);
}

wMovieDisplay::~wMovieDisplay() = default;

void wMovieDisplay::initWithExporter(std::shared_ptr<MovieExporter> exporter) { theExporter = std::move(exporter); }

void wMovieDisplay::Show() {
  show();
  raise();
}

void wMovieDisplay::updateTimeEstimate() {
  const double fraction = ProgressBar1->maximum() > 0 ? double(ProgressBar1->value()) / ProgressBar1->maximum() : 0;
  const double elapsed = (double(Clock::Current().Ticks()) - startTime) / 60;
  if (elapsed < 5.0 || fraction <= 0) {
    StaticText1->setText(QStringLiteral("Calculating Time Remaining..."));
  } else {
    const double remaining = elapsed / fraction - elapsed;
    const auto minutes = int64_t(std::floor(remaining / 60));
    const int64_t seconds = std::llround(remaining) % 60;
    QString text = QString::number(seconds) + QStringLiteral(" Seconds Remain");
    if (minutes > 0) text = QString::number(minutes) + QStringLiteral(" Minutes, ") + text;
    StaticText1->setText(text);
  }
  StaticText1->repaint();
}

void wMovieDisplay::PushButton4_Action() {
  if (!theExporter || theExporter->Writing()) return;
  MovieDestination = ChooseDestination ? ChooseDestination() : QString();
  if (MovieDestination.isEmpty()) return;
  startTime = double(Clock::Current().Ticks());
  // The write is modal: the window's own buttons wait, and the window cannot close under it.
  for (QPushButton* b : {PushButton4, PushButton5, PushButton6}) b->setEnabled(false);
  const bool saved = theExporter->SaveMovieTo(MovieDestination);
  for (QPushButton* b : {PushButton4, PushButton5, PushButton6}) b->setEnabled(true);
  if (!saved) {
    MessageBoxes::Show(theExporter->Error());
    return;
  }
  theExporter.reset();
  PagePanel1->setCurrentIndex(1);
}

void wMovieDisplay::PushButton5_Action() { close(); }

void wMovieDisplay::PushButton6_Action() {
  if (theExporter && !theExporter->Writing()) theExporter->SelectSettings();
}

void wMovieDisplay::closeEvent(QCloseEvent* event) {
  if (theExporter && theExporter->Writing()) {
    event->ignore();
    return;
  }
  MovieManager::EraseMovieFiles();
  event->accept();
}

class wMovieDisplay* wMovieDisplay() {
  static QPointer<class wMovieDisplay> window;
  if (!window) window = new class wMovieDisplay();
  return window;
}
