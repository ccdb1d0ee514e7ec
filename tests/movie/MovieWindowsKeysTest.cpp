// The movie windows driven as their user drives them, on the offscreen platform: keys with their
// modifiers sent to the focused control, clicks and drags on the controls themselves, and what the
// user then sees or keeps (the movie file, read back by ffprobe and ffmpeg).
#include "MovieCheck.h"
#include "MovieFixture.h"
#include "MovieFixtures.h"
#include "capture/SuperSelection.h"
#include "movie/FrameSeries.h"
#include "movie/MovieExporter.h"
#include "movie/MovieManager.h"
#include "movie/MoviePlayer.h"
#include "movie/MovieSettings.h"
#include "movie/wMovieDisplay.h"
#include "movie/wMovieSetup.h"
#include "platform/ScreenGrabber.h"
#include "platform/Screens.h"
#include "platform/ValueText.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/dialogs/SaveQuestion.h"
#include "platform/media/MovieCompressionDialog.h"
#include "platform/media/MovieDecoder.h"
#include "shell/BetterCheckbox.h"
#include "shell/PreferenceManager.h"
#include "shell/Rect.h"
#include "shell/RunTools.h"
#include "support/FakeClock.h"
#include "support/FakeScreenGrabber.h"
#include "support/FakeScreens.h"
#include "support/TempXdg.h"
#include "support/TextFit.h"
#include "support/WidgetMouse.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using namespace MovieFixtures;

namespace {
// Makes the window the active one and puts the keyboard focus on control, as a click would.
void focusOn(QWidget* window, QWidget* control) {
  window->activateWindow();
  QApplication::setActiveWindow(window);
  control->setFocus(Qt::OtherFocusReason);
}

bool overlayShowing() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<class SuperSelection*>(top) && top->isVisible()) return true;
  return false;
}

class MovieWindowsKeys : public MovieWindowFixture {
protected:
  void SetUp() override {
    ASSERT_TRUE(out.isValid());
    MovieWindowFixture::SetUp();
    SaveQuestion::SetHandler([this](const QString& text) {
      questions << text;
      return SaveQuestion::Answer::Cancel;
    });
    wMovieSetup::SetRecorder([this](const std::shared_ptr<MovieSettings>& s) { started = s; });
    wMovieDisplay::ChooseDestination = [this](QWidget*) { return saveAs; };
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    settle();
    MovieManager::EraseMovieFiles();
    wMovieDisplay::ChooseDestination = {};
    wMovieSetup::SetRecorder({});
    MovieCompressionDialog::SetHandler({});
    SaveQuestion::SetHandler({});
    MovieWindowFixture::TearDown();
  }

  // A new set-up window, after the previous one has gone.
  class wMovieSetup* freshSetup() {
    if (class wMovieSetup* open = OpenMovieSetup()) open->close();
    settle();
    return wMovieSetup();
  }

  // A finished recording of frames of the given size in a new result window, as the recording
  // control hands it over.
  class wMovieDisplay* recorded(int width, int height, int frames) {
    const std::shared_ptr<FrameSeries> series = RecordedFrames(width, height, frames);
    class wMovieDisplay* w = wMovieDisplay::ForNewRecording();
    w->initWithExporter(std::make_shared<MovieExporter>(RecordedSettings(width, height), series));
    w->Show();
    return w;
  }

  QTemporaryDir out;
  QStringList questions;
  QString saveAs;
  std::shared_ptr<MovieSettings> started;
};

// Return in the set-up window presses whichever of Start and Select Region is the enabled default;
// with neither, it does nothing. The rate is typed into the field, as the user types it.
TEST_F(MovieWindowsKeys, ReturnInTheSetupWindowPressesTheButtonTheRegionAndRateCallFor) {
  enum class Stored { Nothing, EmptyRegion, Region };
  enum class Outcome { Starts, OpensTheOverlay, Nothing, RefusesTheRate };
  struct Case {
    const char* what;
    Stored stored;
    const char* typed;  // replaces the field's text
    Outcome outcome;
  };
  const Case cases[] = {
      {"a region held", Stored::Region, "15", Outcome::Starts},
      {"no region yet", Stored::Nothing, "15", Outcome::OpensTheOverlay},
      {"no region and no rate", Stored::Nothing, "abc", Outcome::Nothing},
      {"a stored empty region", Stored::EmptyRegion, "15", Outcome::Nothing},
      {"a region and a rate rounding to no frames", Stored::Region, "0.4", Outcome::RefusesTheRate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stored == Stored::Nothing) PreferenceManager::SetPref(QStringLiteral("movieregion"), QByteArray());
    if (c.stored == Stored::EmptyRegion) PreferenceManager::SetPref(QStringLiteral("movieregion"), Rect().Serialize());
    if (c.stored == Stored::Region)
      PreferenceManager::SetPref(QStringLiteral("movieregion"), Rect(40, 30, 320, 240).Serialize());
    started.reset();
    messages.clear();
    class wMovieSetup* w = freshSetup();
    focusOn(w, w->EditField1);
    QTest::keyClick(w->EditField1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->EditField1, QString::fromLatin1(c.typed));
    ASSERT_EQ(w->EditField1->text(), QString::fromLatin1(c.typed));

    bool overlaySeen = false;
    // Runs inside the overlay's modal loop when Return opened it, else right after the key.
    QTimer::singleShot(0, [&] {
      overlaySeen = overlayShowing();
      if (overlaySeen) QTest::keyClick(SuperSelection(), Qt::Key_Escape);
    });
    QTest::keyClick(w->EditField1, Qt::Key_Return);
    QCoreApplication::processEvents();
    settle();

    EXPECT_EQ(bool(started), c.outcome == Outcome::Starts);
    EXPECT_EQ(overlaySeen, c.outcome == Outcome::OpensTheOverlay);
    EXPECT_EQ(messages.size(), c.outcome == Outcome::RefusesTheRate ? 1 : 0);
    if (started) {
      EXPECT_EQ(started->DesiredFrameRate, 15);
    }
    if (c.outcome == Outcome::RefusesTheRate) {
      // The field holds the keyboard with its text chosen: what the user types next replaces it.
      ASSERT_TRUE(OpenMovieSetup());
      EXPECT_TRUE(w->isVisible());
      QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
      EXPECT_EQ(w->EditField1->text(), QStringLiteral("7"));
      QTest::keyClick(w->EditField1, Qt::Key_Return);
      ASSERT_TRUE(started) << "Return after the corrected rate did not start";
      EXPECT_EQ(started->DesiredFrameRate, 7);
    }
    if (OpenMovieSetup()) OpenMovieSetup()->close();
    settle();
  }
}

// The choices made with the mouse and the keyboard reach the recording: Harddrive clicked, the
// scale chosen with the arrow keys, the boxes switched with the space bar.
TEST_F(MovieWindowsKeys, SetupChoicesMadeByMouseAndKeysReachTheRecording) {
  PreferenceManager::SetPref(QStringLiteral("movieregion"), Rect(40, 30, 320, 240).Serialize());
  PreferenceManager::SetPref(QStringLiteral("movieScalePreference"), 3);
  class wMovieSetup* w = freshSetup();
  ASSERT_TRUE(w->CheckBox1->isChecked() && w->followmouse->isChecked());
  QTest::mouseClick(w->RadioButton2, Qt::LeftButton);
  focusOn(w, w->PopupMenu1);
  // From "100%" down twice: "400%".
  QTest::keyClick(w->PopupMenu1, Qt::Key_Down);
  QTest::keyClick(w->PopupMenu1, Qt::Key_Down);
  EXPECT_EQ(w->PopupMenu1->currentText(), QStringLiteral("400%"));
  focusOn(w, w->CheckBox1);
  QTest::keyClick(w->CheckBox1, Qt::Key_Space);
  focusOn(w, w->followmouse);
  QTest::keyClick(w->followmouse, Qt::Key_Space);
  // Stored at once for the next window and for screenshots.
  EXPECT_FALSE(ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("showcursor"))));
  EXPECT_FALSE(ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("MovieFollowMouse"))));
  EXPECT_EQ(ValueText::ToInt(PreferenceManager::GetPref(QStringLiteral("movieScalePreference"))), 5);

  QTest::mouseClick(w->PushButton1, Qt::LeftButton);
  ASSERT_TRUE(started);
  EXPECT_TRUE(started->UseHarddrive);
  EXPECT_EQ(started->ScaleFactor, 4.0);
  EXPECT_FALSE(started->ShowMouse);
  EXPECT_FALSE(started->TrackMouse);
  EXPECT_EQ(started->DesiredFrameRate, 20);
}

// The line under the buttons names the key that ends the recording, whatever the user made it
// (Mac key codes: 56 Shift, 59 Control, 58 Option, shown as Alt, 55 Command, shown as Super; 100
// F8, 101 F9, 105 F13, Print Screen's place), whole and readable in its one-line frame.
TEST_F(MovieWindowsKeys, TheSetupWindowNamesTheInvokeKeyTheUserChoseInFull) {
  const struct {
    QByteArray codes;
    const char* shown;
  } cases[] = {{QByteArray(1, char(100)), "F8"},
               {QByteArray("\x38\x65", 2), "Shift-F9"},
               {QByteArray("\x38\x3b\x3a\x37\x69", 5), "Shift-Control-Alt-Super-Print Screen"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    PreferenceManager::SetPref(QStringLiteral("invokekey"), c.codes);
    PreferenceManager::InitPrefs();
    class wMovieSetup* w = freshSetup();
    QLabel* line = w->StaticText3;
    EXPECT_EQ(line->text(), QStringLiteral("To end movie, press %1.").arg(QLatin1String(c.shown)));
    EXPECT_EQ(line->size(), QSize(276, 20));
    EXPECT_GE(QFontInfo(line->font()).pixelSize(), 8);
    for (qreal ratio : {1.0, 2.0})
      EXPECT_TRUE(FitsAt(line->text(), line->font(), line->size(), false, ratio)) << "cut at ratio " << ratio;
  }
}

// A stored region is kept when it touches the 1000 x 700 screen by as little as one column or
// row, and dropped when it lies just beside it; one dragged up or left counts by where it lies.
TEST_F(MovieWindowsKeys, AStoredRegionAtTheScreensEdgeIsKeptOnlyWhenItTouchesTheScreen) {
  const struct {
    const char* what;
    Rect stored;
    bool kept;
  } cases[] = {
      {"last column", Rect(999, 10, 50, 50), true},
      {"right of the last column", Rect(1000, 10, 50, 50), false},
      {"last row", Rect(10, 699, 50, 50), true},
      {"below the last row", Rect(10, 700, 50, 50), false},
      {"first column, from the left", Rect(-50, 10, 51, 50), true},
      {"left of the first column", Rect(-50, 10, 50, 50), false},
      {"dragged left onto the last column", Rect(1100, 10, -101, 50), true},
      {"dragged left, right of the screen", Rect(1100, 10, -100, 50), false},
      {"dragged up onto the first row", Rect(10, 50, 50, -50), true},
      {"dragged up, above the screen", Rect(10, 0, 50, -50), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PreferenceManager::SetPref(QStringLiteral("movieregion"), c.stored.Serialize());
    class wMovieSetup* w = freshSetup();
    EXPECT_EQ(w->PushButton1->isEnabled(), c.kept);
    EXPECT_EQ(!w->region->isEmpty(), c.kept);
  }
}

// Settings opens the real compression dialog; the codec is chosen with the arrow keys and Return
// or Escape answers it. The saved file's codec, as ffprobe names it, is what the user chose.
// H.264 cannot be written at an odd width: the arrow keys pass over it there.
TEST_F(MovieWindowsKeys, TheCompressionChosenWithKeysIsTheSavedMoviesCodec) {
  struct Case {
    const char* what;
    int width;
    int downs;
    Qt::Key answer;
    const char* codec;
    int tolerance;
  };
  const Case cases[] = {
      {"one down, Return", 64, 1, Qt::Key_Return, "png", 0},
      {"two down, Return", 64, 2, Qt::Key_Return, "mjpeg", 40},
      {"three down, Return", 64, 3, Qt::Key_Return, "h264", 40},
      {"three down at an odd width, Return", 63, 3, Qt::Key_Return, "mjpeg", 40},
      {"one down, Escape", 64, 1, Qt::Key_Escape, "qtrle", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saveAs = out.filePath(QStringLiteral("codec%1.mov").arg(++n));
    class wMovieDisplay* w = recorded(c.width, 48, 3);
    bool dialogSeen = false;
    bool dialogStayed = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<MovieCompressionDialog*>(QApplication::activeModalWidget());
      dialogSeen = dialog != nullptr;
      if (!dialog) return;
      auto* codec = dialog->findChild<QComboBox*>(QStringLiteral("Codec"));
      focusOn(dialog, codec);
      for (int i = 0; i < c.downs; ++i) QTest::keyClick(codec, Qt::Key_Down);
      QTest::keyClick(codec, c.answer);
      // A dialog the key did not answer would hold the test in its loop.
      dialogStayed = dialog->isVisible();
      if (dialogStayed) dialog->reject();
    });
    QTest::mouseClick(w->PushButton6, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialogSeen) << "Settings showed no compression dialog";
    ASSERT_FALSE(dialogStayed) << "the key did not answer the dialog";

    QTest::mouseClick(w->PushButton4, Qt::LeftButton);
    ASSERT_EQ(w->PagePanel1->currentIndex(), 1) << messages.join("; ").toStdString();
    const MovieCheck::Probe p = MovieCheck::probe(saveAs);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.codec, QString::fromLatin1(c.codec));
    EXPECT_EQ(QSize(p.width, p.height), QSize(c.width, 48));
    EXPECT_EQ(p.frames, 3);
    // The frames are the recording's, whatever the codec.
    const QList<QImage> frames = MovieCheck::decode(saveAs, c.width, 48);
    ASSERT_EQ(frames.size(), 3);
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(Near(frames[i].pixelColor(40, 30), FrameColour(i), c.tolerance))
          << "frame " << i << " is " << frames[i].pixelColor(40, 30).name().toStdString();
    w->close();
    settle();
  }
}

// The quality slider of Motion JPEG, reached with Tab and moved with Home or End: the worst
// quality makes a smaller file than the best, and shows the frames less faithfully.
TEST_F(MovieWindowsKeys, TheQualityChosenWithKeysReachesTheMovie) {
  struct Result {
    qint64 bytes = 0;
    int error = 0;
  };
  const auto saveWith = [&](Qt::Key end, const QString& name) {
    Result r;
    saveAs = out.filePath(name);
    class wMovieDisplay* w = recorded(96, 64, 3);
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<MovieCompressionDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      auto* codec = dialog->findChild<QComboBox*>(QStringLiteral("Codec"));
      focusOn(dialog, codec);
      QTest::keyClick(codec, Qt::Key_Down);
      QTest::keyClick(codec, Qt::Key_Down);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTest::keyClick(QApplication::focusWidget(), end);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      answered = !dialog->isVisible();
      if (!answered) dialog->reject();
    });
    QTest::mouseClick(w->PushButton6, Qt::LeftButton);
    EXPECT_TRUE(answered) << "the dialog was not answered by the keys";
    QTest::mouseClick(w->PushButton4, Qt::LeftButton);
    EXPECT_EQ(MovieCheck::probe(saveAs).codec, QStringLiteral("mjpeg"));
    r.bytes = QFileInfo(saveAs).size();
    const QList<QImage> frames = MovieCheck::decode(saveAs, 96, 64);
    for (int i = 0; i < frames.size(); ++i) {
      const QImage want = FramePicture(i, 96, 64);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
          const QColor a = frames[i].pixelColor(x, y), b = want.pixelColor(x, y);
          r.error += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        }
    }
    w->close();
    settle();
    return r;
  };
  const Result worst = saveWith(Qt::Key_Home, QStringLiteral("worst.mov"));
  const Result best = saveWith(Qt::Key_End, QStringLiteral("best.mov"));
  EXPECT_LT(worst.bytes, best.bytes);
  EXPECT_GT(worst.error, best.error);
}

// While the movie is written the window's buttons wait, greyed, and neither Delete nor the close
// box ends the window under the write; the movie comes out whole.
TEST_F(MovieWindowsKeys, DuringTheWriteTheButtonsWaitAndTheWindowStays) {
  constexpr int kFrames = 30;
  saveAs = out.filePath(QStringLiteral("whole.mov"));
  QPointer<class wMovieDisplay> w = recorded(32, 24, kFrames);
  bool checked = false;
  bool anyEnabled = true;
  bool closed = true;
  QObject::connect(w->ProgressBar1, &QProgressBar::valueChanged, w, [&](int value) {
    if (value != 10 || checked) return;
    checked = true;
    anyEnabled = w->PushButton4->isEnabled() || w->PushButton5->isEnabled() || w->PushButton6->isEnabled();
    QTest::mouseClick(w->PushButton5, Qt::LeftButton);
    closed = w->close();
  });
  QTest::mouseClick(w->PushButton4, Qt::LeftButton);
  settle();
  ASSERT_TRUE(checked);
  EXPECT_FALSE(anyEnabled) << "a button could be pressed during the write";
  EXPECT_FALSE(closed);
  ASSERT_TRUE(w) << "the window went during the write";
  EXPECT_TRUE(questions.isEmpty()) << "a question about saving came during the save";
  EXPECT_EQ(w->PagePanel1->currentIndex(), 1);
  EXPECT_EQ(MovieCheck::probe(saveAs).frames, kFrames);
}

// Escape or Control-. pressed in the result window while it writes ends the write there: the
// movie keeps the frames written so far, in order, and the window shows it. A full stop alone
// is no cancel key.
TEST_F(MovieWindowsKeys, ACancelKeyDuringTheWriteKeepsTheFramesWrittenSoFar) {
  constexpr int kFrames = 40;
  struct Case {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool cuts;
  };
  const Case cases[] = {
      {"Escape", Qt::Key_Escape, Qt::NoModifier, true},
      {"Control-.", Qt::Key_Period, Qt::ControlModifier, true},
      {"a full stop alone", Qt::Key_Period, Qt::NoModifier, false},
      {"Shift-Escape is Escape still", Qt::Key_Escape, Qt::ShiftModifier, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saveAs = out.filePath(QStringLiteral("cut%1.mov").arg(++n));
    class wMovieDisplay* w = recorded(32, 24, kFrames);
    focusOn(w, w);
    bool pressed = false;
    // The key comes while the bar shows the first tenth written, as the user sees the write go.
    QObject::connect(w->ProgressBar1, &QProgressBar::valueChanged, w, [&](int value) {
      if (value != 10 || pressed) return;
      pressed = true;
      QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
      QTest::keyClick(target, c.key, c.modifiers);
    });
    QTest::mouseClick(w->PushButton4, Qt::LeftButton);
    ASSERT_TRUE(pressed);
    ASSERT_EQ(w->PagePanel1->currentIndex(), 1) << messages.join("; ").toStdString();
    const MovieCheck::Probe p = MovieCheck::probe(saveAs);
    ASSERT_TRUE(p.ok);
    if (c.cuts) {
      EXPECT_GE(p.frames, 10);
      EXPECT_LT(p.frames, kFrames);
    } else {
      EXPECT_EQ(p.frames, kFrames);
    }
    const QList<QImage> frames = MovieCheck::decode(saveAs, 32, 24);
    ASSERT_EQ(frames.size(), p.frames);
    for (int i = 0; i < frames.size(); ++i)
      EXPECT_TRUE(Near(frames[i].pixelColor(20, 18), FrameColour(i), 0)) << "frame " << i;
    EXPECT_EQ(w->MoviePlayer1->HasMovie(), true);
    w->close();
    settle();
  }
}

// Return presses the window's default button: Save, whose dialog then writes the movie; in a
// window whose recording kept no frame, Delete, which closes it without a question.
TEST_F(MovieWindowsKeys, KeysInTheResultWindow) {
  {
    SCOPED_TRACE("Return saves");
    saveAs = out.filePath(QStringLiteral("return.mov"));
    QPointer<class wMovieDisplay> w = recorded(32, 24, 3);
    focusOn(w, w);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(MovieCheck::probe(saveAs).frames, 3);
    EXPECT_EQ(w->PagePanel1->currentIndex(), 1);
    w->close();
    settle();
  }
  {
    SCOPED_TRACE("Return in a window without frames deletes");
    QPointer<class wMovieDisplay> w = recorded(32, 24, 0);
    ASSERT_TRUE(w->NoFrames->isVisible());
    focusOn(w, w);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(w);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(MovieManager::MovieCache) << "the recording's store stayed";
  }
}

// A movie whose frame i has its own colour; its path in dir.
QString colourMovie(const QTemporaryDir& dir, int frames, int width, int height) {
  const QString path = dir.filePath(QStringLiteral("frames-%1x%2.mov").arg(width).arg(height));
  if (QFileInfo::exists(path)) return path;
  return MakeMovie(dir, QFileInfo(path).fileName(), QStringLiteral("qtrle"), {}, frames, width, height);
}

// The centre of the slider's handle, in the slider's coordinates.
QPoint handleCentre(QSlider* slider) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  option.upsideDown = slider->invertedAppearance();
  return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

// A player at geometry in window, playing the movie at path, and the window shown.
MoviePlayer* showPlayer(QWidget& window, const QRect& geometry, const QString& path) {
  auto* player = new MoviePlayer(&window);
  player->setGeometry(geometry);
  player->SetMovie(MovieDecoder::Open(path));
  window.show();
  return player;
}

// The slider's handle dragged with the mouse: the picture follows while the button is held, and
// where the drag ends (inside the slider or beyond either end, outside the player) decides the
// frame kept on screen.
TEST(MoviePlayerMouse, DraggingTheSliderShowsTheFrameUnderTheHandle) {
  constexpr int kFrames = 20;
  QTemporaryDir dir;
  const QString path = colourMovie(dir, kFrames, 64, 48);
  ASSERT_FALSE(path.isEmpty());
  struct Case {
    const char* what;
    int startFrame;
    // Where the drag ends, from the slider's geometry: a fraction of its width (below 0 or past
    // 1 is beyond its ends), and rows below it (outside the player).
    double across;
    int below;
    int frame;  // -1: somewhere strictly between the ends
  };
  const Case cases[] = {
      {"to the right, released far outside", 0, 3.0, 80, kFrames - 1},
      {"to the left, released far outside", 12, -2.0, -60, 0},
      {"to the middle, released on the slider", 0, 0.5, 0, -1},
      {"to the middle, released below the player", kFrames - 1, 0.5, 200, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    window.resize(300, 260);
    auto* player = showPlayer(window, QRect(10, 10, 256, 192 + MoviePlayer::kControllerHeight), path);
    player->SetPosition(c.startFrame);
    ASSERT_EQ(player->Position(), c.startFrame);
    QSlider* slider = player->PositionSlider;
    const QPoint from = handleCentre(slider);
    const QPoint to(int(slider->width() * c.across), slider->height() / 2 + c.below);

    SendMouse(slider, QEvent::MouseButtonPress, from);
    // Half-way the picture already follows the handle.
    SendMouse(slider, QEvent::MouseMove, (from + to) / 2);
    const int midway = player->Position();
    if (c.frame != c.startFrame) {
      EXPECT_NE(midway, c.startFrame) << "the picture does not follow the drag";
    }
    EXPECT_TRUE(Near(player->CurrentFrame().pixelColor(40, 30), FrameColour(midway), 0));
    SendMouse(slider, QEvent::MouseMove, to);
    SendMouse(slider, QEvent::MouseButtonRelease, to);
    QCoreApplication::processEvents();

    const int at = player->Position();
    if (c.frame >= 0) {
      EXPECT_EQ(at, c.frame);
    } else {
      EXPECT_GT(at, 0);
      EXPECT_LT(at, kFrames - 1);
      EXPECT_NEAR(at, (kFrames - 1) / 2.0, 2.0);
    }
    EXPECT_FALSE(slider->isSliderDown()) << "the slider still holds the mouse";
    EXPECT_EQ(slider->value(), at);
    EXPECT_FALSE(player->IsPlaying());
    // The frame shown is the one at that position, by its colour.
    EXPECT_TRUE(Near(player->CurrentFrame().pixelColor(40, 30), FrameColour(at), 0))
        << "frame " << at << " shows " << player->CurrentFrame().pixelColor(40, 30).name().toStdString();
    const QImage shown = player->grab().toImage();
    EXPECT_TRUE(Near(shown.pixelColor(player->PictureRect().center()), FrameColour(at), 4));
  }
}

// The player at other sizes: the picture keeps its proportion, centred with black bars beside or
// above it, upright; the controller bar spans the bottom and its buttons answer real clicks.
TEST(MoviePlayerMouse, ThePlayerAtOtherSizesShowsThePictureCentredAndItsButtonsWork) {
  constexpr int kFrames = 6;
  QTemporaryDir dir;
  const QString path = colourMovie(dir, kFrames, 64, 48);
  ASSERT_FALSE(path.isEmpty());
  struct Case {
    QSize player;
    QRect picture;  // where the 4:3 picture must be drawn, worked out by hand
  };
  const Case cases[] = {
      {{400, 100 + 16}, {133, 0, 133, 100}},  // wide: bars left and right
      {{120, 300 + 16}, {0, 105, 120, 90}},   // tall: bars above and below
      {{256, 192 + 16}, {0, 0, 256, 192}},    // its own proportion: no bar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.player.width()) + " x " + std::to_string(c.player.height()));
    QWidget window;
    window.resize(c.player + QSize(20, 20));
    auto* player = showPlayer(window, QRect(QPoint(10, 10), c.player), path);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QImage shown = player->grab().toImage();
    const QRect& p = c.picture;
    EXPECT_TRUE(Near(shown.pixelColor(p.center()), FrameColour(0), 4));
    // The white mark of the frame's top-left corner, scaled with the picture.
    EXPECT_TRUE(Near(shown.pixelColor(p.left() + 2, p.top() + 2), Qt::white, 8)) << "not upright or not there";
    EXPECT_TRUE(Near(shown.pixelColor(p.right() - 2, p.bottom() - 2), FrameColour(0), 8));
    // Outside the picture, above the bar: black.
    if (p.left() > 2) {
      EXPECT_TRUE(Near(shown.pixelColor(p.left() - 3, p.center().y()), Qt::black, 0));
      EXPECT_TRUE(Near(shown.pixelColor(p.right() + 3, p.center().y()), Qt::black, 0));
    }
    if (p.top() > 2) {
      EXPECT_TRUE(Near(shown.pixelColor(p.center().x(), p.top() - 3), Qt::black, 0));
      EXPECT_TRUE(Near(shown.pixelColor(p.center().x(), p.bottom() + 3), Qt::black, 0));
    }

    // The bar's row: play at its left end, step forward at its right end, each under the mouse.
    const int row = c.player.height() - MoviePlayer::kControllerHeight / 2;
    QWidget* left = player->childAt(4, row);
    QWidget* right = player->childAt(c.player.width() - 6, row);
    EXPECT_EQ(left, player->PlayButton);
    EXPECT_EQ(right, player->StepForwardButton);
    if (right == player->StepForwardButton) {
      QTest::mouseClick(right, Qt::LeftButton);
      EXPECT_EQ(player->Position(), 1);
      EXPECT_TRUE(Near(player->CurrentFrame().pixelColor(40, 30), FrameColour(1), 0));
    }
    if (left == player->PlayButton) {
      QTest::mouseClick(left, Qt::LeftButton);
      EXPECT_TRUE(player->IsPlaying());
      QTest::mouseClick(left, Qt::LeftButton);
      EXPECT_FALSE(player->IsPlaying()) << "a second click does not pause";
    }
  }
}

// Playing, the handle taken with the mouse stays under it: the picture holds the frame under the
// handle for as long as the button is down, and playing goes on from there once it is let go.
TEST(MoviePlayerMouse, AHandleHeldWhilePlayingStaysUnderTheMouse) {
  constexpr int kFrames = 60;
  QTemporaryDir dir;
  const QString path = MakeMovie(dir, QStringLiteral("fast.mov"), QStringLiteral("qtrle"), {}, kFrames, 64, 48,
                                 nullptr, 50);
  ASSERT_FALSE(path.isEmpty());
  QWidget window;
  window.resize(300, 260);
  auto* player = showPlayer(window, QRect(10, 10, 256, 192 + MoviePlayer::kControllerHeight), path);
  QSlider* slider = player->PositionSlider;
  QTest::mouseClick(player->PlayButton, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return player->Position() >= 3; }, 5000));

  const QPoint middle(slider->width() / 2, slider->height() / 2);
  SendMouse(slider, QEvent::MouseButtonPress, handleCentre(slider));
  SendMouse(slider, QEvent::MouseMove, middle);
  const int held = player->Position();
  ASSERT_GT(held, 10);
  // Ten frames' time at 50 a second, the button still down.
  QTest::qWait(200);
  EXPECT_EQ(player->Position(), held) << "the picture ran on under the held handle";
  EXPECT_EQ(slider->sliderPosition(), held) << "the handle ran away from the mouse";
  EXPECT_TRUE(Near(player->CurrentFrame().pixelColor(40, 30), FrameColour(held), 0));

  SendMouse(slider, QEvent::MouseButtonRelease, middle);
  EXPECT_EQ(player->Position(), held);
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_TRUE(QTest::qWaitFor([&] { return player->Position() > held; }, 5000)) << "playing did not go on";
}
}  // namespace
