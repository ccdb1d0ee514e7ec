// The movie result window on the offscreen platform: its time estimate, saving a real recording's
// frames and playing the saved movie.
#include "MovieCheck.h"
#include "MovieFixtures.h"
#include "movie/FrameSeries.h"
#include "movie/MovieExporter.h"
#include "movie/MovieManager.h"
#include "movie/MoviePlayer.h"
#include "movie/MovieSettings.h"
#include "movie/wMovieDisplay.h"
#include "platform/desktop/FileManager.h"
#include "support/FakeClock.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/dialogs/ReplaceQuestion.h"
#include "platform/dialogs/SaveQuestion.h"
#include "shell/PreferenceManager.h"
#include "shell/Rect.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/TempXdg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>

#include "support/TextFit.h"
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace MovieFixtures;

namespace {
class MovieDisplay : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(out.isValid());
    xdg.applyToThisProcess();
    PreferenceManager::Reset();
    PreferenceManager::RestoreDefaultPrefs();
    Clock::SetCurrent(&clock);
    MessageBoxes::SetHandler([this](const QString& text) { messages << text; });
    SaveQuestion::SetHandler([this](const QString& text) {
      questions << text;
      return answer;
    });
    // No file manager on this bus: both buttons fall back to the desktop's default program.
    FileManager::SetBusAddress(QStringLiteral("unix:path=/nonexistent/bus"));
    FileManager::SetOpener([this](const QUrl& url) {
      launched << url.toLocalFile();
      return true;
    });
    saveAnswer = out.filePath(QStringLiteral("Screen Movie.mov"));
    wMovieDisplay::ChooseDestination = [this](QWidget*) {
      ++dialogs;
      return saveAnswer;
    };
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MovieManager::EraseMovieFiles();
    wMovieDisplay::ChooseDestination = {};
    FileManager::SetBusAddress({});
    FileManager::SetOpener({});
    MessageBoxes::SetHandler({});
    SaveQuestion::SetHandler({});
    ReplaceQuestion::SetHandler({});
    Clock::SetCurrent(nullptr);
    PreferenceManager::Reset();
  }
  // A finished recording of frames of the given size, handed to the window as the recording
  // control does.
  // With disk, the frames are files in "Movie Cache".
  class wMovieDisplay* recorded(int width, int height, int frames, bool disk = false) {
    const std::shared_ptr<FrameSeries> series = RecordedFrames(width, height, frames, disk);
    class wMovieDisplay* w = wMovieDisplay();
    w->initWithExporter(std::make_shared<MovieExporter>(RecordedSettings(width, height), series));
    w->Show();
    return w;
  }

  QTemporaryDir out;
  TempXdg xdg;
  FakeClock clock;
  QStringList messages;
  QStringList questions;
  SaveQuestion::Answer answer = SaveQuestion::Answer::Discard;
  QStringList launched;
  QString saveAnswer;
  int dialogs = 0;
};

TEST_F(MovieDisplay, TimeEstimateTexts) {
  struct Case {
    const char* what;
    int value;
    int maximum;
    int64_t elapsedTicks;
    const char* text;
  };
  const char* calculating = "Calculating Time Remaining...";
  const Case cases[] = {
      {"first update", 0, 24, 0, calculating},
      {"just under five seconds", 10, 20, 299, calculating},
      {"exactly five seconds", 10, 20, 300, "5 Seconds Remain"},
      {"half after a minute", 50, 100, 60 * 60, "1 Minutes, 0 Seconds Remain"},
      {"a quarter after ten seconds", 25, 100, 10 * 60, "30 Seconds Remain"},
      {"a quarter after 65 seconds", 1, 4, 65 * 60, "3 Minutes, 15 Seconds Remain"},
      {"one minute and a fraction", 2, 3, 121 * 60, "1 Minutes, 0 Seconds Remain"},
      {"nothing written after ten seconds", 0, 100, 10 * 60, calculating},
      {"an empty bar", 0, 0, 10 * 60, calculating},
      {"a clock gone back", 10, 20, -600, calculating},
  };
  class wMovieDisplay* w = wMovieDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w->startTime = double(clock.ticks);
    w->ProgressBar1->setRange(0, c.maximum);
    w->ProgressBar1->setValue(c.value);
    clock.ticks += c.elapsedTicks;
    w->updateTimeEstimate();
    EXPECT_EQ(w->StaticText1->text(), QString::fromLatin1(c.text));
  }
}

TEST_F(MovieDisplay, SaveWritesThePlayableMovieAndShowsItFitted) {
  struct Case {
    int width, height;
    QRect player;
  };
  // The movie's height gains the controller bar; fitted into 340 x 220 and centred.
  const Case cases[] = {{320, 204, QRect(10, 0, 320, 220)}, {680, 424, QRect(0, 0, 340, 220)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    class wMovieDisplay* w = recorded(c.width, c.height, 3);
    const QSize windowSize = w->size();
    EXPECT_EQ(w->PagePanel1->currentIndex(), 0);
    w->PushButton4->click();
    ASSERT_TRUE(QFileInfo::exists(saveAnswer));
    EXPECT_FALSE(w->theExporter);
    EXPECT_EQ(w->PagePanel1->currentIndex(), 1);
    EXPECT_EQ(w->MoviePlayer1->geometry(), c.player);
    EXPECT_EQ(w->size(), windowSize);
    ASSERT_TRUE(w->MoviePlayer1->HasMovie());
    EXPECT_FALSE(w->MoviePlayer1->IsPlaying());
    EXPECT_TRUE(Near(w->MoviePlayer1->CurrentFrame().pixelColor(c.width / 2, c.height / 2), FrameColour(0), 0));
    // Closing from page 2 leaves the file and discards the frames.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QFileInfo::exists(saveAnswer));
    EXPECT_FALSE(MovieManager::MovieCache);
    QFile::remove(saveAnswer);
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

TEST_F(MovieDisplay, CancelledDialogKeepsTheWindowReadyForAnotherSave) {
  class wMovieDisplay* w = recorded(64, 48, 2);
  const QString answer = saveAnswer;
  saveAnswer.clear();
  w->PushButton4->click();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(w->PagePanel1->currentIndex(), 0);
  EXPECT_TRUE(w->theExporter);
  EXPECT_TRUE(w->MovieDestination.isEmpty());
  saveAnswer = answer;
  w->PushButton4->click();
  EXPECT_EQ(dialogs, 2);
  EXPECT_TRUE(QFileInfo::exists(answer));
  EXPECT_EQ(w->PagePanel1->currentIndex(), 1);
}

TEST_F(MovieDisplay, PageTwoButtonsOpenTheMovieAndItsFolder) {
  class wMovieDisplay* w = recorded(64, 48, 2);
  w->PushButton4->click();
  ASSERT_EQ(w->PagePanel1->currentIndex(), 1);
  w->PushButton2->click();
  w->PushButton1->click();
  EXPECT_EQ(launched, QStringList({saveAnswer, out.path()}));
}

// Without a file manager or a default program the buttons say so instead of doing nothing.
TEST_F(MovieDisplay, PageTwoButtonsSayWhenNothingOpens) {
  class wMovieDisplay* w = recorded(64, 48, 2);
  w->PushButton4->click();
  ASSERT_EQ(w->PagePanel1->currentIndex(), 1);
  FileManager::SetOpener([this](const QUrl& url) {
    launched << url.toLocalFile();
    return false;
  });
  const struct {
    QPushButton* button;
    const char* word;  // what the message names
  } cases[] = {{w->PushButton2, "movie player"}, {w->PushButton1, "file manager"}};
  for (const auto& c : cases) {
    messages.clear();
    c.button->click();
    ASSERT_EQ(messages.size(), 1) << c.word;
    EXPECT_TRUE(messages[0].contains(QLatin1String(c.word))) << messages[0].toStdString();
  }
  EXPECT_EQ(launched.size(), 2);
  // The buttons name this desktop's programs.
  EXPECT_EQ(w->PushButton2->text(), QStringLiteral("Open In Movie Player"));
  EXPECT_EQ(w->PushButton1->text(), QStringLiteral("Show In File Manager"));
  // Whole, not cut off by their frames, at device-pixel ratio 1 and 2.
  for (QPushButton* button : {w->PushButton2, w->PushButton1})
    for (qreal ratio : {1.0, 2.0})
      EXPECT_TRUE(FitsAt(button->text(), button->font(), CaptionBox(button, button->size()), false, ratio))
          << button->text().toStdString() << " at ratio " << ratio << " in " << button->width() << " pixels";
}

// A recording that kept no frame has no movie: the window says so, offers no Save, writes
// nothing, and closes without asking.
TEST_F(MovieDisplay, RecordingWithoutFramesSaysSoAndOffersNoSave) {
  class wMovieDisplay* w = recorded(64, 48, 0);
  EXPECT_TRUE(w->NoFrames->isVisibleTo(w));
  EXPECT_TRUE(w->NoFrames->text().contains("kept no frame")) << w->NoFrames->text().toStdString();
  EXPECT_FALSE(w->PushButton4->isVisibleTo(w));
  EXPECT_FALSE(w->PushButton6->isVisibleTo(w));
  EXPECT_FALSE(w->GroupBox1->isVisibleTo(w));
  EXPECT_FALSE(w->Unsaved());
  // A long reason still fits its place, whole.
  w->ShowNoFrames(MovieManager::MovieCache,
                  "a frame could not be written in \"Movie Cache\": No space left on device.");
  for (qreal ratio : {1.0, 2.0})
    EXPECT_TRUE(FitsAt(w->NoFrames->text(), w->NoFrames->font(), w->NoFrames->size(), true, ratio))
        << w->NoFrames->text().toStdString();
  EXPECT_TRUE(w->NoFrames->text().endsWith("A frame could not be written in \"Movie Cache\": No space left on device."));
  w->PushButton4->click();
  EXPECT_EQ(dialogs, 0);
  EXPECT_FALSE(QFileInfo::exists(saveAnswer));
  EXPECT_EQ(w->PagePanel1->currentIndex(), 0);
  QPointer<QWidget> guard(w);
  EXPECT_TRUE(w->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(guard);
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(MovieExporter::TempMovieFile()));
}

TEST_F(MovieDisplay, DeleteClosesAndDiscardsTheFrames) {
  class wMovieDisplay* w = recorded(64, 48, 2);
  QPointer<QWidget> guard(w);
  ASSERT_TRUE(MovieManager::MovieCache);
  w->PushButton5->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(guard);
  EXPECT_FALSE(MovieManager::MovieCache);
}
TEST_F(MovieDisplay, ClosingAnUnsavedRecordingAsksFirst) {
  using A = SaveQuestion::Answer;
  struct Case {
    const char* what;
    A answer;
    bool saveDialogAnswered;
    bool windowStays;
    bool movieSaved;
  };
  const Case cases[] = {
      {"cancel keeps the window and the frames", A::Cancel, true, true, false},
      {"discard drops the frames", A::Discard, true, false, false},
      {"save writes the movie, then closes", A::Save, true, false, true},
      {"save with a cancelled dialog keeps the window", A::Save, false, true, false},
  };
  const QString temp = MovieExporter::TempMovieFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    questions.clear();
    QFile::remove(saveAnswer);
    const QString answerWas = saveAnswer;
    if (!c.saveDialogAnswered) saveAnswer.clear();
    answer = c.answer;
    QPointer<class wMovieDisplay> w = recorded(32, 24, 2);
    const std::shared_ptr<FrameSeries> frames = MovieManager::MovieCache;
    // Ctrl-W and the close box both reach the window as a close.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    saveAnswer = answerWas;
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(bool(w), c.windowStays);
    EXPECT_EQ(QFileInfo::exists(saveAnswer), c.movieSaved);
    EXPECT_EQ(frames->NumberFrames, c.windowStays ? 2 : 0);
    EXPECT_EQ(bool(MovieManager::MovieCache), c.windowStays);
    // Never an empty temporary movie left behind once the recording is gone.
    if (!c.windowStays) {
      EXPECT_FALSE(QFileInfo::exists(temp));
    }
    if (w) {
      // Delete is the one-click discard: no question.
      questions.clear();
      w->PushButton5->click();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_FALSE(w);
      EXPECT_TRUE(questions.isEmpty());
      EXPECT_FALSE(QFileInfo::exists(temp));
      EXPECT_EQ(frames->NumberFrames, 0);
    }
  }
}

TEST_F(MovieDisplay, SavedRecordingClosesWithoutAQuestion) {
  class wMovieDisplay* w = recorded(32, 24, 2);
  w->PushButton4->click();
  ASSERT_EQ(w->PagePanel1->currentIndex(), 1);
  QPointer<QWidget> guard(w);
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(guard);
  EXPECT_TRUE(questions.isEmpty());
}

TEST_F(MovieDisplay, QuitOrANewStartCancelledKeepsTheUnsavedWindow) {
  QPointer<class wMovieDisplay> w = recorded(32, 24, 2);
  answer = SaveQuestion::Answer::Cancel;
  EXPECT_FALSE(MovieManager::CloseResultWindows());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w);
  answer = SaveQuestion::Answer::Discard;
  EXPECT_TRUE(MovieManager::CloseResultWindows());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(w);
  EXPECT_EQ(questions.size(), 2);
}

// A quit that cannot ask: every result window's unsaved recording goes, not only the last one's.
// Each recording was made into the "Movie Cache" of another scratch folder (the user chose a new
// one between them), and only the second is the current recording.
TEST_F(MovieDisplay, AQuitThatCannotAskDiscardsTheFramesOfEveryResultWindow) {
  QTemporaryDir firstScratch;
  QTemporaryDir secondScratch;
  const QString caches[] = {firstScratch.path() + "/Movie Cache", secondScratch.path() + "/Movie Cache"};
  QList<QPointer<class wMovieDisplay>> windows;
  for (const QTemporaryDir* scratch : {&firstScratch, &secondScratch}) {
    PreferenceManager::SetPref("scratchfolder", QFile::encodeName(scratch->path()));
    auto settings = std::make_shared<MovieSettings>();
    settings->Bounds = std::make_shared<Rect>(0, 0, 32, 24);
    settings->ScaleFactor = 1;
    settings->FinalFPS = 10;
    auto series = std::make_shared<FrameSeries>(true);
    ASSERT_TRUE(series->PrepareError().isEmpty()) << series->PrepareError().toStdString();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(series->AddFrame(FramePicture(i, 32, 24)));
    series->Finish();
    MovieManager::MovieCache = series;
    class wMovieDisplay* w = wMovieDisplay::ForNewRecording();
    w->initWithExporter(std::make_shared<MovieExporter>(*settings, series));
    w->Show();
    windows << w;
  }
  for (const QString& cache : caches)
    ASSERT_EQ(QDir(cache).entryList(QDir::Files, QDir::Name), (QStringList{"0000.pict", "0001.pict", "0002.pict"}))
        << cache.toStdString();
  ASSERT_TRUE(windows[0]->Unsaved() && windows[1]->Unsaved());

  MovieManager::DiscardUnsaved();
  EXPECT_TRUE(questions.isEmpty());
  for (const QString& cache : caches)
    EXPECT_FALSE(QFileInfo::exists(cache))
        << cache.toStdString() << " holds " << QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
  EXPECT_FALSE(MovieManager::MovieCache);
}

TEST_F(MovieDisplay, NameWithoutAnExtensionGetsMov) {
  struct Case {
    const char* typed;
    const char* saved;
  };
  const Case cases[] = {{"clip", "clip.mov"}, {"clip.mov", "clip.mov"}, {"clip.avi", "clip.avi"}, {"v1.2/clip", "v1.2/clip.mov"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QDir(out.path()).mkpath("v1.2");
    saveAnswer = out.filePath(QString::fromLatin1(c.typed));
    class wMovieDisplay* w = recorded(32, 24, 2);
    w->PushButton4->click();
    EXPECT_TRUE(QFileInfo(out.filePath(QString::fromLatin1(c.saved))).isFile());
    EXPECT_EQ(w->MovieDestination, out.filePath(QString::fromLatin1(c.saved)));
    QFile::remove(out.filePath(QString::fromLatin1(c.saved)));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
// A bare name typed while "<name>.mov" is taken: a file there is replaced only after Yes to the
// question; No, or a folder there (the message names it), leaves it as it was and the recording
// unsaved on page 1, ready for another Save.
TEST_F(MovieDisplay, ATakenNameWithMovAddedIsReplacedOnlyAfterYes) {
  QStringList asked;
  bool yes = false;
  ReplaceQuestion::SetHandler([&](const QString& path) {
    asked << path;
    return yes;
  });
  const QString completed = out.filePath("over.mov");
  saveAnswer = out.filePath("over");
  class wMovieDisplay* w = recorded(32, 24, 2);
  const struct {
    const char* name;
    bool folder;
    bool yes;
  } rows[] = {{"a file, No", false, false}, {"a folder", true, true}, {"a file, Yes", false, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    asked.clear();
    messages.clear();
    yes = row.yes;
    if (row.folder) {
      ASSERT_TRUE(QDir(out.path()).mkdir("over.mov"));
    } else {
      ASSERT_TRUE(FileBytes::Write(completed, "an earlier movie"));
    }
    w->PushButton4->click();
    const bool saved = !row.folder && row.yes;
    EXPECT_EQ(asked, row.folder ? QStringList() : QStringList{completed});
    ASSERT_EQ(messages.size(), row.folder ? 1 : 0) << messages.join('|').toStdString();
    if (row.folder) {
      EXPECT_TRUE(messages[0].contains('"' + completed + '"')) << messages[0].toStdString();
      EXPECT_TRUE(QDir(completed).isEmpty());
    }
    EXPECT_EQ(w->Unsaved(), !saved);
    EXPECT_EQ(w->PagePanel1->currentIndex(), saved ? 1 : 0);
    EXPECT_EQ(w->MovieDestination, saved ? completed : QString());
    if (saved) {
      EXPECT_EQ(MovieCheck::probe(completed).frames, 2);
    } else if (!row.folder) {
      EXPECT_EQ(FileBytes::Read(completed), "an earlier movie");
    }
    QDir(out.path()).rmdir("over.mov");
    QFile::remove(completed);
  }
}

// A save that fails says why with the system's reason, and the window's progress is as it was
// before Save, not a bar and estimate of a write that is over; the next Save to a good place works.
TEST_F(MovieDisplay, FailedSaveGivesTheReasonAndPutsTheProgressBack) {
  struct Case {
    const char* what;
    const char* destination;  // empty: the movie's folder
    rlim_t room;              // bytes a file may grow to during the save; 0 for no limit
    int error;                // the reason the message gives
  };
  // sysfs is another file system than the support folder's, and lets nobody make a file.
  const Case cases[] = {{"no file may be made there", "/sys/vellicor-movie.mov", 0, EACCES},
                        {"the disk fills up", "", 1000, EFBIG}};
  constexpr int kFrames = 25;  // the bar moves every tenth frame
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    class wMovieDisplay* w = recorded(32, 24, kFrames);
    const int minimum = w->ProgressBar1->minimum();
    const int maximum = w->ProgressBar1->maximum();
    const int value = w->ProgressBar1->value();
    const QString estimate = w->StaticText1->text();
    saveAnswer = *c.destination ? QString::fromLatin1(c.destination) : out.filePath(QStringLiteral("lost.mov"));
    if (c.room) {
      FileSizeLimit full(c.room);
      w->PushButton4->click();
    } else {
      w->PushButton4->click();
    }
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromLocal8Bit(std::strerror(c.error)))) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains(QString::fromLocal8Bit(std::strerror(EXDEV)))) << messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(saveAnswer));
    EXPECT_EQ(w->PagePanel1->currentIndex(), 0);
    EXPECT_EQ(w->ProgressBar1->minimum(), minimum);
    EXPECT_EQ(w->ProgressBar1->maximum(), maximum);
    EXPECT_EQ(w->ProgressBar1->value(), value);
    EXPECT_EQ(w->StaticText1->text(), estimate);
    EXPECT_TRUE(w->StaticText1->isVisibleTo(w));
    EXPECT_TRUE(w->PushButton4->isEnabled());

    saveAnswer = out.filePath(QStringLiteral("saved.mov"));
    w->PushButton4->click();
    EXPECT_EQ(messages.size(), 1) << messages.join("; ").toStdString();
    EXPECT_EQ(w->PagePanel1->currentIndex(), 1);
    EXPECT_EQ(MovieCheck::probe(saveAnswer).frames, kFrames);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QFile::remove(saveAnswer);
    for (const QString& kept : QDir(xdg.supportFolder()).entryList({"Recorded Movie *.mov"}, QDir::Files))
      QFile::remove(QDir(xdg.supportFolder()).filePath(kept));
  }
}

// Frames removed from "Movie Cache" after the recording ended. Some gone: the movie is saved with
// the rest and the window says how many are missing. All gone: no movie, the reason is given, the
// file the user chose to replace stays as it was, and the window keeps the recording.
TEST_F(MovieDisplay, SaveSaysWhenFramesOfTheRecordingAreGone) {
  constexpr int kFrames = 12;
  struct Case {
    const char* what;
    int removed;  // the first this many frames
    const char* told;
  };
  const Case cases[] = {{"five of twelve gone", 5, "without 5 of its 12 frames"},
                        {"all gone", kFrames, "the recording's frames are gone"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    class wMovieDisplay* w = recorded(32, 24, kFrames, true);
    const QString cache = MovieManager::MovieCache->FrameStorageFolder;
    for (int i = 0; i < c.removed; ++i) ASSERT_TRUE(QFile::remove(cache + "/" + FrameSeries::FrameFileName(i)));
    ASSERT_TRUE(FileBytes::Write(saveAnswer, "the older movie the user chose to replace"));
    QTest::mouseClick(w->PushButton4, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String(c.told))) << messages[0].toStdString();
    if (c.removed < kFrames) {
      EXPECT_EQ(w->PagePanel1->currentIndex(), 1);
      EXPECT_EQ(MovieCheck::probe(saveAnswer).frames, kFrames - c.removed);
      // The first frame shown is the first one left.
      ASSERT_TRUE(w->MoviePlayer1->HasMovie());
      EXPECT_TRUE(Near(w->MoviePlayer1->CurrentFrame().pixelColor(16, 12), FrameColour(c.removed), 0));
    } else {
      EXPECT_EQ(w->PagePanel1->currentIndex(), 0);
      EXPECT_TRUE(w->Unsaved());
      EXPECT_TRUE(w->PushButton4->isEnabled());
      EXPECT_EQ(FileBytes::Read(saveAnswer).toStdString(), "the older movie the user chose to replace");
    }
    const QStringList saved = QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(saved.join(' ').toStdString(), "Screen Movie.mov");
    w->PushButton5->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QFile::remove(saveAnswer);
  }
}

// Each Save tried again is told the cause in the same words, not the last message wrapped again.
TEST_F(MovieDisplay, EverySaveThatCannotBePreparedGivesTheCauseOnce) {
  ASSERT_TRUE(QDir().mkpath(MovieExporter::TempMovieFile()));
  class wMovieDisplay* w = recorded(32, 24, 2);
  for (int attempt = 0; attempt < 3; ++attempt) QTest::mouseClick(w->PushButton4, Qt::LeftButton);
  ASSERT_EQ(messages.size(), 3);
  EXPECT_EQ(messages[0].count("could not be prepared"), 1) << messages[0].toStdString();
  EXPECT_EQ(messages[1], messages[0]);
  EXPECT_EQ(messages[2], messages[0]);
  EXPECT_FALSE(QFileInfo::exists(saveAnswer));
  EXPECT_EQ(w->PagePanel1->currentIndex(), 0);
  QDir().rmdir(MovieExporter::TempMovieFile());
}

TEST_F(MovieDisplay, SaveThatCannotMakeTheTemporaryMovieNamesTheCause) {
  // Something that is no file stands at the temporary movie's name.
  ASSERT_TRUE(QDir().mkpath(MovieExporter::TempMovieFile()));
  class wMovieDisplay* w = recorded(32, 24, 2);
  w->PushButton4->click();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("could not be prepared")) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains("directory")) << messages[0].toStdString();
  EXPECT_EQ(w->PagePanel1->currentIndex(), 0);
  QDir().rmdir(MovieExporter::TempMovieFile());
}
}  // namespace

// The movie's own save dialog names its file type as people know it.
TEST(MovieDisplaySaveDialog, OffersAQuickTimeMovieByItsName) {
  QStringList filters;
  QString offeredName;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
        filters = dialog->nameFilters();
        if (auto* field = dialog->findChild<QLineEdit*>("fileNameEdit")) offeredName = field->text();
        dialog->reject();
      }
  });
  poll.start();
  EXPECT_TRUE(wMovieDisplay::AskDestination().isEmpty());
  poll.stop();
  EXPECT_EQ(filters, QStringList{"QuickTime movie (*.mov)"});
  EXPECT_EQ(offeredName, "Screen Movie.mov");
}
