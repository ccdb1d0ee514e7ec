#include "movie/wMovieDisplay.h"

#include "capture/PicTools.h"
#include "movie/FrameSeries.h"
#include "movie/MovieExporter.h"
#include "movie/MovieManager.h"
#include "movie/MoviePlayer.h"
#include "platform/CancelKeys.h"
#include "platform/dialogs/CompletedName.h"
#include "platform/dialogs/DialogKeys.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/FittedText.h"
#include "platform/dialogs/LayoutTabOrder.h"
#include "platform/Clock.h"
#include "platform/desktop/FileManager.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/media/MovieDecoder.h"
#include "platform/media/MovieFile.h"
#include "platform/dialogs/ProgramWindows.h"
#include "platform/dialogs/SaveQuestion.h"
#include "platform/dialogs/WindowPlacement.h"
#include "shell/LocalizedStrings.h"
#include "shell/MenuBar1.h"
#include "shell/Rect.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

QString wMovieDisplay::AskDestination(QWidget* over) {
  // Qt's own dialog: the same on every desktop, and it asks before replacing a file. The file
  // type is named as people know it, with the one extension the movie is saved with.
  return FileDialogs::AskSaveName(over, QDir::home().filePath(QStringLiteral("Screen Movie.mov")),
                                  QStringLiteral("QuickTime movie (*.mov)"), nullptr, FileDialogs::Kind::Own);
}

std::function<QString(QWidget*)> wMovieDisplay::ChooseDestination = &wMovieDisplay::AskDestination;

namespace {
// The accessor's window.
QPointer<class wMovieDisplay> current;
constexpr int kWidth = 340;
constexpr int kHeight = 270;
// The estimate is not shown before this many seconds of writing.
constexpr double kEstimateAfterSeconds = 5.0;
const QString kCalculating = QStringLiteral("Calculating Time Remaining...");

QLabel* label(QWidget* parent, const char* name, const QString& text, QRect place, Qt::Alignment align, int points) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  l->setGeometry(place);
  l->setAlignment(align | Qt::AlignVCenter);
  if (points) l->setFont(FittedText::Sized(l->font(), points));
  return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, QRect place, int points = 0) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setGeometry(place);
  if (points) b->setFont(FittedText::Sized(b->font(), points));
  return b;
}
}  // namespace

wMovieDisplay::wMovieDisplay() {
  setObjectName(QStringLiteral("wMovieDisplay"));
  setWindowTitle(LocalizedStrings::kFinishedMovie());
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  MenuBar1()->AttachTo(this);
  PagePanel1 = new QStackedWidget(this);
  PagePanel1->setObjectName(QStringLiteral("PagePanel1"));
  PagePanel1->setFixedSize(kWidth, kHeight);
  layout->addWidget(PagePanel1);

  auto* page1 = new QWidget(PagePanel1);
  StaticText7 = label(page1, "StaticText7", QStringLiteral("Movie Capture Complete"), QRect(70, 14, 200, 20),
                      Qt::AlignHCenter, 0);
  StaticText7->setFont(FittedText::Weighted(StaticText7->font(), true));
  label(page1, "StaticText8", QStringLiteral("Picture Size"), QRect(20, 46, 100, 20), Qt::AlignRight, 11);
  picSize = label(page1, "picSize", QStringLiteral("100 x 100"), QRect(132, 46, 100, 20), Qt::AlignLeft, 11);
  label(page1, "StaticText10", QStringLiteral("Movie Length"), QRect(20, 67, 100, 20), Qt::AlignRight, 11);
  movieLength = label(page1, "movieLength", QStringLiteral("4 Minutes"), QRect(132, 67, 100, 20), Qt::AlignLeft, 11);
  label(page1, "StaticText12", QStringLiteral("Frames Per Second"), QRect(13, 88, 107, 20), Qt::AlignRight, 11);
  framespersecond = label(page1, "framespersecond", QStringLiteral("6.4"), QRect(132, 88, 100, 20), Qt::AlignLeft, 11);
  label(page1, "StaticText14", QStringLiteral("File Size"), QRect(20, 120, 100, 20), Qt::AlignRight, 11);
  filesize = label(page1, "filesize", QStringLiteral("18 MB"), QRect(132, 120, 100, 20), Qt::AlignLeft, 11);
  GroupBox1 = new QGroupBox(QStringLiteral("Progress"), page1);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(20, 152, 300, 64);
  ProgressBar1 = new QProgressBar(GroupBox1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(36 - 20, 182 - 152, 268, 12);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  StaticText1 = label(GroupBox1, "StaticText1", QStringLiteral("Time Remaining"), QRect(89 - 20, 196 - 152, 216, 14),
                      Qt::AlignRight, 11);
  PushButton6 = button(page1, "PushButton6", QStringLiteral("Settings"), QRect(20, 232, 69, 20));
  PushButton5 = button(page1, "PushButton5", QStringLiteral("Delete"), QRect(163, 232, 69, 20));
  PushButton4 = button(page1, "PushButton4", QStringLiteral("Save"), QRect(249, 232, 69, 20));
  PushButton4->setDefault(true);
  // Beside the figures, which it explains.
  StopReason = label(page1, "StopReason", QString(), QRect(236, 46, 90, 96), Qt::AlignLeft, 11);
  StopReason->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  StopReason->setWordWrap(true);
  StopReason->setStyleSheet(QStringLiteral("color: rgb(176, 0, 0)"));
  StopReason->hide();
  NoFrames = label(page1, "NoFrames", QString(), QRect(20, 152, 300, 64), Qt::AlignLeft, 11);
  NoFrames->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  NoFrames->setWordWrap(true);
  NoFrames->hide();
  PagePanel1->addWidget(page1);

  auto* page2 = new QWidget(PagePanel1);
  MoviePlayer1 = new MoviePlayer(page2);
  MoviePlayer1->setObjectName(QStringLiteral("MoviePlayer1"));
  MoviePlayer1->setGeometry(0, 0, 340, 220);
  MovieMessage = label(page2, "MovieMessage", QString(), QRect(10, 80, 320, 60), Qt::AlignHCenter, 11);
  MovieMessage->setWordWrap(true);
  MovieMessage->hide();
  // This desktop's names are longer than the original pair: both buttons get the width of the
  // longer one, right-aligned as before.
  PushButton2 = button(page2, "PushButton2", LocalizedStrings::kOpenQuicktime(), QRect(52, 233, 132, 18), 11);
  PushButton1 = button(page2, "PushButton1", LocalizedStrings::kShowInFinder(), QRect(192, 232, 132, 18), 11);
  PagePanel1->addWidget(page2);
  PagePanel1->setCurrentIndex(0);

  connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
  connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
  connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Action(); });
  connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Action(); });
  connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Action(); });
  CancelKeys::Watch(this);
  DialogKeys::Install(this);
  LayoutTabOrder::Apply(this);
  adjustSize();
  WindowPlacement::CentreOnMainScreen(this);
}

wMovieDisplay::~wMovieDisplay() = default;

void wMovieDisplay::initWithExporter(std::shared_ptr<MovieExporter> exporter) {
  theExporter = std::move(exporter);
  frames_ = theExporter ? theExporter->MovieCache : nullptr;
  if (frames_ && frames_->NumberFrames == 0) ShowNoFrames(frames_, frames_->RefusedReason());
}

void wMovieDisplay::ShowNoFrames(std::shared_ptr<FrameSeries> frames, const QString& reason) {
  // Without a frame there is no movie: nothing to write, nothing to ask about on closing.
  DropExporter();
  frames_ = std::move(frames);
  StopReason->hide();
  QString text = QStringLiteral("The recording kept no frame, so there is no movie to save.");
  if (!reason.isEmpty()) {
    QString why = reason;
    why[0] = why[0].toUpper();
    text += QLatin1Char(' ') + why;
  }
  NoFrames->setText(text);
  NoFrames->show();
  GroupBox1->hide();
  PushButton4->hide();
  PushButton6->hide();
  PushButton5->setDefault(true);
}

void wMovieDisplay::ShowStopReason(const QString& reason) {
  StopReason->setText(QStringLiteral("Ended early: ") + reason);
  StopReason->setVisible(!reason.isEmpty());
}

bool wMovieDisplay::Unsaved() const { return bool(theExporter); }

void wMovieDisplay::Show() {
  ShowInFront(this);
}

void wMovieDisplay::updateTimeEstimate() {
  const double fraction = double(ProgressBar1->value()) / double(ProgressBar1->maximum());
  const double elapsed = (double(Clock::Current().Ticks()) - startTime) / 60;
  QString text = kCalculating;
  if (elapsed >= kEstimateAfterSeconds) {
    const double remaining = elapsed / fraction - elapsed;
    // Nothing written yet, an empty bar or a clock gone back: no estimate can be made yet.
    if (fraction > 0 && std::isfinite(remaining) && remaining >= 0 && remaining < double(INT32_MAX)) {
      const auto minutes = int64_t(std::floor(remaining / 60));
      const int64_t seconds = int64_t(remaining) % 60;
      text = QString::number(seconds) + QStringLiteral(" Seconds Remain");
      if (minutes > 0) text = QString::number(minutes) + QStringLiteral(" Minutes, ") + text;
    }
  }
  StaticText1->setText(text);
  StaticText1->repaint();
}

void wMovieDisplay::PushButton4_Action() {
  if (!theExporter || theExporter->Writing()) return;
  const QString typed = ChooseDestination ? ChooseDestination(this) : QString();
  MovieDestination = typed;
  if (MovieDestination.isEmpty()) return;
  // A name typed without an extension would give a movie that nothing opens as one.
  if (QFileInfo(MovieDestination).suffix().isEmpty()) MovieDestination += QStringLiteral(".mov");
  // A name that is taken is replaced only when the user said so; otherwise the recording waits,
  // unsaved, as after a cancelled dialog.
  if (!CompletedName::MayWrite(typed, MovieDestination, this)) {
    MovieDestination.clear();
    return;
  }
  // The exporter reports its progress to the accessor's window: this one.
  current = this;
  startTime = double(Clock::Current().Ticks());
  // The progress as it was before the write: a failed save puts it back, so the window does not
  // go on showing a write that is over.
  const int barMinimum = ProgressBar1->minimum();
  const int barMaximum = ProgressBar1->maximum();
  const int barValue = ProgressBar1->value();
  const QString estimate = StaticText1->text();
  // The write is modal: the window's own buttons wait, and the window cannot close under it.
  for (QPushButton* b : {PushButton4, PushButton5, PushButton6}) b->setEnabled(false);
  const bool saved = theExporter->SaveMovieTo(MovieDestination);
  for (QPushButton* b : {PushButton4, PushButton5, PushButton6}) b->setEnabled(true);
  if (!saved) {
    ProgressBar1->setRange(barMinimum, barMaximum);
    ProgressBar1->setValue(barValue);
    StaticText1->setText(estimate);
    MessageBoxes::Show(theExporter->Error(), this);
    return;
  }
  const QString notice = theExporter->Notice();
  theExporter.reset();

  QString error;
  std::unique_ptr<MovieDecoder> movie = MovieDecoder::Open(MovieDestination, &error);
  PagePanel1->setCurrentIndex(1);
  if (!movie) {
    // The file is saved all the same; the buttons still open it and its folder.
    MoviePlayer1->hide();
    MovieMessage->setText(QStringLiteral("The movie was saved, but it cannot be played here. ") + error);
    MovieMessage->show();
  } else {
    const Rect natural(0, 0, movie->BaseMovieWidth(), movie->BaseMovieHeight() + MoviePlayer::kControllerHeight);
    const Rect area(0, 0, MoviePlayer1->width(), MoviePlayer1->height());
    const Rect fitted = PicTools::FitRect(natural, area);
    MoviePlayer1->setGeometry(
        MoviePlayer1->UsableGeometry(QRect(fitted.left, fitted.top, fitted.width, fitted.height)));
    MoviePlayer1->SetMovie(std::move(movie));
    // The saved movie is what the window is about now: Space plays it at once. Given as by Tab, so
    // the button shows that it has the keys.
    MoviePlayer1->PlayButton->setFocus(Qt::TabFocusReason);
  }
  // Frames left out: the user is told the movie is not whole.
  if (!notice.isEmpty()) MessageBoxes::Show(notice, this);
}

void wMovieDisplay::PushButton5_Action() {
  discardChosen_ = true;
  if (!close()) discardChosen_ = false;
}

void wMovieDisplay::PushButton6_Action() {
  if (theExporter && !theExporter->Writing()) theExporter->SelectSettings(this);
}

void wMovieDisplay::PushButton2_Action() {
  if (!MovieDestination.isEmpty() && !FileManager::OpenFile(MovieDestination))
    MessageBoxes::Show(LocalizedStrings::kNoMoviePlayer(), this);
}

void wMovieDisplay::PushButton1_Action() {
  if (!MovieDestination.isEmpty() && !FileManager::ShowFolder(QFileInfo(MovieDestination).absolutePath()))
    MessageBoxes::Show(LocalizedStrings::kNoFileManager(), this);
}

void wMovieDisplay::closeEvent(QCloseEvent* event) {
  if (theExporter && theExporter->Writing()) {
    event->ignore();
    return;
  }
  if (Unsaved() && !discardChosen_) {
    const auto answer = SaveQuestion::Ask(QStringLiteral("Do you want to save the recorded movie?"),
                                          QStringLiteral("If you don't save it, the recording is lost."), this);
    if (answer == SaveQuestion::Answer::Save) PushButton4_Action();
    // A cancelled save dialog or a failed save keeps the recording, and the window with it.
    if (answer == SaveQuestion::Answer::Cancel || (answer == SaveQuestion::Answer::Save && Unsaved())) {
      event->ignore();
      return;
    }
  }
  closing_ = true;
  DiscardRecording();
  event->accept();
}

void wMovieDisplay::DiscardUnsaved() {
  if (theExporter && theExporter->Writing()) return;
  DiscardRecording();
}

void wMovieDisplay::DropExporter() {
  const bool movieKept = theExporter && theExporter->ExportedMovie && theExporter->ExportedMovie->Finished();
  const bool hadMovie = bool(theExporter);
  theExporter.reset();
  // An unfinished temporary movie is of no use to anyone; a finished one the user was told about stays.
  if (hadMovie && !movieKept) {
    const QString temp = MovieExporter::TempMovieFile();
    if (QFileInfo(temp).isFile() || QFileInfo(temp).isSymLink()) QFile::remove(temp);
  }
}

void wMovieDisplay::DiscardRecording() {
  DropExporter();
  MovieManager::Discard(frames_);
  frames_.reset();
}

class wMovieDisplay* wMovieDisplay::ForNewRecording() {
  current = new class wMovieDisplay();
  return current;
}

class wMovieDisplay* wMovieDisplay() {
  // A window that agreed to close is deleted later; it must not take a new recording.
  if (!current || current->Closing()) current = new class wMovieDisplay();
  return current;
}
