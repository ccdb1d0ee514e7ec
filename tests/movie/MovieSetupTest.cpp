// The movie set-up window on the offscreen platform, with a fake screen and grabber.
#include "MovieFixture.h"
#include "capture/SuperSelection.h"
#include "movie/MovieSettings.h"
#include "movie/wMovieDisplay.h"
#include "movie/wMovieSetup.h"
#include "support/FakeClock.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/ScreenGrabber.h"
#include "platform/ValueText.h"
#include "platform/Screens.h"
#include "shell/BetterCheckbox.h"
#include "shell/PreferenceManager.h"
#include "shell/Rect.h"
#include "shell/RunTools.h"
#include "support/TempXdg.h"
#include "support/WidgetMouse.h"
#include "support/FakeScreens.h"
#include "support/FakeScreenGrabber.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
QRect asQRect(const Rect& r) { return QRect(r.left, r.top, r.width, r.height); }

// Converts the shown Rect fields one to one into a QRect, so regions compare with QRect's equality
// and print in failures; negative sides pass through unchanged, e.g. Rect(400, 300, -120, -80)
// becomes QRect(400, 300, -120, -80), so a region dragged up and left is checked as stored.
class MovieSetup : public MovieWindowFixture {
protected:
  void SetUp() override {
    MovieWindowFixture::SetUp();
    // Set after the base SetUp; the lambda captures this fixture, which is why TearDown clears it
    // before the fixture goes away.
    wMovieSetup::SetRecorder([this](const std::shared_ptr<MovieSettings>& s) {
      started = s;
      // Counted inside the recorder call, so the Start test can tell whether every window had
      // closed before recording began.
      windowsAtStart = visibleWindows();
    });
  }
  void TearDown() override {
    // Every top-level window is closed and the deferred work settled before the recorder is reset
    // and the base tears down, so no window from one test is left for the next.
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    settle();
    wMovieSetup::SetRecorder({});
    MovieWindowFixture::TearDown();
  }
  // Counts only visible top-level windows; hidden ones still listed by Qt add nothing.
  static int visibleWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible() ? 1 : 0;
    return n;
  }
  // A new window, after the previous one has gone.
  class wMovieSetup* fresh() {
    // Closing the open window and settling before asking for another makes each new window read
    // the preferences afresh, which is how the tests check what a window restores.
    if (class wMovieSetup* open = OpenMovieSetup()) open->close();
    settle();
    // A call to the function of the same name, not the type; that function hides the class name,
    // which is why declarations here spell out class wMovieSetup.
    return wMovieSetup();
  }
  // Writes under the key the window reads when it opens, so it must come before fresh().
  void storeRegion(const Rect& r) { PreferenceManager::SetPref(QStringLiteral("movieregion"), r.Serialize()); }
  // Reads back what the window last stored, through Rect's own Deserialize, so tests compare the
  // stored bytes as a region.
  static Rect stored() {
    Rect r;
    r.Deserialize(PreferenceManager::GetPref(QStringLiteral("movieregion")).toByteArray());
    return r;
  }
  // Runs Select Region; while the overlay is up, act gets it (and notes the run state).
  void selectRegion(class wMovieSetup* w, const std::function<void(class SuperSelection*)>& act) {
    // The zero-delay timer fires on a later pass of the event loop, after the click below has
    // raised the overlay; the run state and the set-up window's visibility are read there because
    // both are restored once the selection ends.
    QTimer::singleShot(0, [this, act] {
      class SuperSelection* overlay = SuperSelection();
      stateDuringSelection = RunTools::AppState();
      setupHiddenDuringSelection = OpenMovieSetup() && !OpenMovieSetup()->isVisible();
      act(overlay);
    });
    w->PushButton3->click();
    settle();
  }
  void dragAndAccept(class SuperSelection* overlay, QPoint from, QPoint to) {
    // The fake clock moves on 100 ticks per drag, so each drag is timed later than the one before.
    clock.ticks += 100;
    // Press at from, move and release at to, then Return: from (300, 200) to (100, 50) the later
    // checks expect QRect(300, 200, -200, -150), the sides keeping their sign.
    SendMouse(overlay, QEvent::MouseButtonPress, from);
    SendMouse(overlay, QEvent::MouseMove, to);
    SendMouse(overlay, QEvent::MouseButtonRelease, to);
    QTest::keyClick(overlay, Qt::Key_Return);
  }

  // Null until Start gets through its checks and calls the recorder.
  std::shared_ptr<MovieSettings> started;
  // The -1 values mean the callback that sets them never ran.
  int windowsAtStart = -1;
  int stateDuringSelection = -1;
  bool setupHiddenDuringSelection = false;
};

// With nothing stored: rate 20 with the cursor after both digits, the first storage choice, scale
// row 3, both mouse boxes on, and an empty region, so Start is off and Select Region is the
// default.
TEST_F(MovieSetup, FirstOpeningAsksForARegion) {
  class wMovieSetup* w = fresh();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Movie Capture"));
  EXPECT_EQ(w->StaticText3->text(), QStringLiteral("To end movie, press F8."));
  EXPECT_EQ(w->EditField1->text(), QStringLiteral("20"));
  EXPECT_EQ(w->EditField1->cursorPosition(), 2);
  EXPECT_TRUE(w->RadioButton1->isChecked());
  EXPECT_FALSE(w->RadioButton2->isChecked());
  EXPECT_TRUE(w->region && w->region->isEmpty());
  EXPECT_FALSE(w->PushButton1->isEnabled());
  EXPECT_TRUE(w->PushButton3->isEnabled());
  EXPECT_TRUE(w->PushButton3->isDefault());
  EXPECT_EQ(w->PopupMenu1->currentIndex(), 3);
  EXPECT_TRUE(w->followmouse->isChecked());
  EXPECT_TRUE(w->CheckBox1->isChecked());
  EXPECT_EQ(wMovieSetup(), w) << "the accessor made a second window";
}

TEST_F(MovieSetup, RateTextDecidesSelectRegionAlone) {
  struct Case {
    const char* text;
    bool selectEnabled;
  };
  // Select Region needs only a rate above zero as typed: "0.5" enables it, and leading spaces or
  // trailing text ("20fps", " 7") are accepted.
  const Case cases[] = {{"20", true}, {"0", false},    {"-5", false}, {"abc", false},
                        {"20fps", true}, {"", false}, {"0.5", true}, {" 7", true}};
  // Each rate is tried with and without a stored region: Select Region's state follows the rate
  // alone, Start's the region alone.
  for (bool withRegion : {false, true}) {
    if (withRegion) storeRegion(Rect(10, 10, 200, 100));
    class wMovieSetup* w = fresh();
    for (const Case& c : cases) {
      w->EditField1->setText(QString::fromLatin1(c.text));
      SCOPED_TRACE(std::string("rate \"") + c.text + (withRegion ? "\" with a region" : "\" without a region"));
      EXPECT_EQ(w->PushButton3->isEnabled(), c.selectEnabled);
      EXPECT_EQ(w->PushButton1->isEnabled(), withRegion);
      // After any rate edit Start is the default button even while disabled, and Select Region
      // stays default only when no region is held.
      EXPECT_TRUE(w->PushButton1->isDefault());
      EXPECT_EQ(w->PushButton3->isDefault(), !withRegion);
    }
  }
}

TEST_F(MovieSetup, ScaleRowsGiveTheirFactorsAndAreStored) {
  class wMovieSetup* w = fresh();
  // Rows 0 to 5 give these factors; each change is stored at once as the row index, not the
  // factor.
  const double factors[] = {0.25, 0.5, 0.75, 1, 2, 4};
  for (int row = 0; row < 6; ++row) {
    w->PopupMenu1->setCurrentIndex(row);
    EXPECT_EQ(w->GetScaleFactor(), factors[row]) << "row " << row;
    EXPECT_EQ(PreferenceManager::GetPref(QStringLiteral("movieScalePreference")).toInt(), row);
  }
  w->PopupMenu1->setCurrentIndex(-1);
  EXPECT_EQ(w->GetScaleFactor(), 0);
  // A stored row is restored, the first and the last too; one out of range, just past either end
  // or far from it, falls back to 100%; an empty one reads as row 0.
  const struct {
    QByteArray stored;
    int shown;
    double factor;
  } stored[] = {{"4", 4, 2},  {"0", 0, 0.25}, {"5", 5, 4}, {"6", 3, 1},
                {"9", 3, 1},  {"-1", 3, 1},   {"", 0, 0.25}};
  // Each stored value is written before fresh(), so the new window reads it on opening.
  for (const auto& c : stored) {
    PreferenceManager::SetPref(QStringLiteral("movieScalePreference"), c.stored);
    class wMovieSetup* opened = fresh();
    EXPECT_EQ(opened->PopupMenu1->currentIndex(), c.shown) << c.stored.constData();
    EXPECT_EQ(opened->GetScaleFactor(), c.factor) << c.stored.constData();
  }
}

TEST_F(MovieSetup, MouseBoxesEditTheirPreferences) {
  // The false goes under a lower-case key the box does not read, so the box opens at its default,
  // checked; the box itself writes MovieFollowMouse.
  PreferenceManager::SetPref(QStringLiteral("movieFollowMouse"), false);
  // The text "True" reads as checked; one click stores a value ValueText::ToBool takes as false.
  PreferenceManager::SetPref(QStringLiteral("showcursor"), QByteArray("True"));
  class wMovieSetup* w = fresh();
  EXPECT_FALSE(w->followmouse->isChecked()) << "keys differ only in letter case";
  EXPECT_TRUE(w->CheckBox1->isChecked());
  w->CheckBox1->click();
  EXPECT_FALSE(ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("showcursor"))));
  w->followmouse->click();
  EXPECT_TRUE(ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("MovieFollowMouse"))));
  // The rate and the storage choice are not kept.
  w->EditField1->setText(QStringLiteral("5"));
  // Changed after both box clicks; the next window shows rate 20 and the first choice again.
  w->RadioButton2->setChecked(true);
  w = fresh();
  EXPECT_FALSE(w->CheckBox1->isChecked());
  EXPECT_TRUE(w->followmouse->isChecked());
  EXPECT_EQ(w->EditField1->text(), QStringLiteral("20"));
  EXPECT_TRUE(w->RadioButton1->isChecked());
}

TEST_F(MovieSetup, StoredRegionIsRestoredAndChecked) {
  struct Case {
    const char* what;
    Rect stored;
    bool startEnabled;
    QRect region;
  };
  const Case cases[] = {
      {"a region on the screen", Rect(10, 20, 300, 200), true, QRect(10, 20, 300, 200)},
      {"dragged up and left", Rect(400, 300, -120, -80), true, QRect(400, 300, -120, -80)},
      {"zero width", Rect(50, 50, 0, 90), true, QRect(50, 50, 0, 90)},
      {"empty", Rect(), false, QRect()},
      {"wholly right of the screen", Rect(1200, 10, 200, 100), false, QRect()},
      {"wholly above the screen", Rect(10, -400, 200, 100), false, QRect()},
      // At each edge of the 1000 x 700 screen: one row or column on it is enough; touching the
      // edge from outside is not. Drawn either way.
      {"last column on the right edge", Rect(999, 10, 200, 100), true, QRect(999, 10, 200, 100)},
      {"just right of the screen", Rect(1000, 10, 200, 100), false, QRect()},
      {"last row on the bottom edge", Rect(10, 699, 200, 100), true, QRect(10, 699, 200, 100)},
      {"just below the screen", Rect(10, 700, 200, 100), false, QRect()},
      {"first column on the left edge", Rect(-199, 10, 200, 100), true, QRect(-199, 10, 200, 100)},
      {"just left of the screen", Rect(-200, 10, 200, 100), false, QRect()},
      {"first row on the top edge", Rect(10, -99, 200, 100), true, QRect(10, -99, 200, 100)},
      {"just above the screen", Rect(10, -100, 200, 100), false, QRect()},
      {"drawn leftwards onto the first column", Rect(1, 10, -200, 100), true, QRect(1, 10, -200, 100)},
      {"drawn leftwards just left of the screen", Rect(0, 10, -200, 100), false, QRect()},
      {"drawn upwards past the bottom onto the last row", Rect(10, 799, 200, -100), true, QRect(10, 799, 200, -100)},
      {"drawn upwards just below the screen", Rect(10, 800, 200, -100), false, QRect()},
      {"zero width on the last column", Rect(999, 50, 0, 90), true, QRect(999, 50, 0, 90)},
      {"zero width just right of the screen", Rect(1000, 50, 0, 90), false, QRect()},
  };
  // Each case is stored, reopened and checked: kept as drawn or replaced by an empty QRect, with
  // Start enabled exactly when kept. E.g. Rect(1, 10, -200, 100) spans columns -199 to 0, so
  // column 0 is on the screen; Rect(0, 10, -200, 100) spans -200 to -1 and is dropped.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    storeRegion(c.stored);
    class wMovieSetup* w = fresh();
    EXPECT_EQ(asQRect(*w->region), c.region);
    EXPECT_EQ(w->PushButton1->isEnabled(), c.startEnabled);
    // Once any region was stored, even an empty one, Select Region is not the default.
    EXPECT_FALSE(w->PushButton3->isDefault());
  }
}

TEST_F(MovieSetup, SelectRegionTakesTheOverlaysSelectionAndStoresIt) {
  class wMovieSetup* w = fresh();
  std::shared_ptr<Rect> selection;
  selectRegion(w, [&](class SuperSelection* overlay) {
    // The overlay's selection pointer is taken before the drag so it can be compared with the
    // window's region afterwards.
    selection = overlay->selection.SelectionRect;
    dragAndAccept(overlay, {300, 200}, {100, 50});
  });
  EXPECT_EQ(stateDuringSelection, 3) << "the capture keys could start another capture on the overlay";
  EXPECT_TRUE(setupHiddenDuringSelection);
  EXPECT_EQ(RunTools::AppState(), 0);
  ASSERT_TRUE(selection);
  // shared_ptr equality compares pointers, so this holds only if the window keeps the overlay's
  // own Rect object.
  EXPECT_EQ(w->region, selection) << "the region is a copy";
  EXPECT_EQ(asQRect(*w->region), QRect(300, 200, -200, -150));
  // The negative sides are stored as they are, not normalized.
  EXPECT_EQ(asQRect(stored()), QRect(300, 200, -200, -150));
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->PushButton1->isEnabled());
  EXPECT_FALSE(w->PushButton3->isDefault());

  // Escape keeps the region held; the overlay started empty all the same.
  bool startedEmpty = false;
  // A second run ended by Escape: the overlay starts empty, yet the window keeps the same Rect
  // object and Start stays enabled.
  selectRegion(w, [&](class SuperSelection* overlay) {
    startedEmpty = overlay->selection.SelectionRect->isEmpty();
    QTest::keyClick(overlay, Qt::Key_Escape);
  });
  EXPECT_TRUE(startedEmpty);
  EXPECT_EQ(w->region, selection);
  EXPECT_TRUE(w->PushButton1->isEnabled());
}

TEST_F(MovieSetup, EscapeWithoutARegionStoresTheEmptyOne) {
  class wMovieSetup* w = fresh();
  selectRegion(w, [&](class SuperSelection* overlay) { QTest::keyClick(overlay, Qt::Key_Escape); });
  // Escape with nothing held still writes the movieregion preference: the eight zero bytes
  // expected here.
  EXPECT_EQ(PreferenceManager::GetPref(QStringLiteral("movieregion")).toByteArray(), QByteArray(8, '\0'));
  EXPECT_FALSE(w->PushButton1->isEnabled());
  EXPECT_TRUE(w->PushButton3->isDefault());
  // The next window restores the empty region: neither button is the enabled default.
  w = fresh();
  EXPECT_FALSE(w->PushButton1->isEnabled());
  EXPECT_FALSE(w->PushButton3->isDefault());
}

TEST_F(MovieSetup, FailedGrabShowsTheWindowAgain) {
  // Every grab returns a null image, so Select Region fails: one message, the window shown again,
  // the run state back to 0 and no overlay left up.
  grabber.paint = [](const QRect&) { return QImage(); };
  class wMovieSetup* w = fresh();
  w->PushButton3->click();  // must not block in a modal loop
  settle();
  EXPECT_EQ(messages.size(), 1);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(RunTools::AppState(), 0);
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<class SuperSelection*>(top) && top->isVisible()) << "an overlay stayed up";
}

TEST_F(MovieSetup, StartClosesEveryWindowThenRecordsTheChoices) {
  storeRegion(Rect(40, 30, 320, 240));
  class wMovieSetup* w = fresh();
  QPointer<QWidget> other = new QWidget();
  other->setAttribute(Qt::WA_DeleteOnClose);
  other->show();
  // Rounded to whole frames a second: "12.6 per second" gives 13 below, trailing text ignored.
  w->EditField1->setText(QStringLiteral("12.6 per second"));
  w->RadioButton2->setChecked(true);
  w->PopupMenu1->setCurrentIndex(1);
  w->CheckBox1->setChecked(false);
  w->followmouse->setChecked(false);
  const std::shared_ptr<Rect> region = w->region;
  // Row 1 gives factor 0.5, the second storage choice sets UseHarddrive, and FrameLimit -1 and
  // FinalFPS 0 come with no control set here.
  w->PushButton1->click();
  ASSERT_TRUE(started);
  // The extra window counts too; it was closed before the recorder ran, and being delete-on-close
  // it is deleted once settled, which empties the QPointer.
  EXPECT_EQ(windowsAtStart, 0) << "a window was still open when the recording started";
  EXPECT_EQ(started->Bounds, region);
  EXPECT_EQ(started->DesiredFrameRate, 13);
  EXPECT_EQ(started->FrameLimit, -1);
  EXPECT_EQ(started->ScaleFactor, 0.5);
  EXPECT_FALSE(started->ShowMouse);
  EXPECT_FALSE(started->TrackMouse);
  EXPECT_TRUE(started->UseHarddrive);
  EXPECT_EQ(started->FinalFPS, 0);
  settle();
  EXPECT_FALSE(OpenMovieSetup());
  EXPECT_FALSE(other);
}
TEST_F(MovieSetup, BadRateIsRefusedWhileTheWindowStaysOpen) {
  storeRegion(Rect(40, 30, 320, 240));
  struct Case {
    const char* typed;
    bool refused;
  };
  // Whole frames a second: 0.6 rounds to one, 0.4 to none.
  const Case cases[] = {{"0.4", true}, {"-5", true}, {"0", true}, {"abc", true}, {"0.6", false}};
  // Each case starts with no recording and no messages; a refusal leaves the set-up window and the
  // extra window open, an accepted rate closes both.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    started.reset();
    messages.clear();
    class wMovieSetup* w = fresh();
    QPointer<QWidget> other = new QWidget();
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->show();
    w->EditField1->setText(QString::fromLatin1(c.typed));
    ASSERT_TRUE(w->PushButton1->isEnabled());
    w->PushButton1->click();
    settle();
    EXPECT_EQ(bool(started), !c.refused);
    EXPECT_EQ(messages.size(), c.refused ? 1 : 0);
    EXPECT_EQ(OpenMovieSetup() && OpenMovieSetup()->isVisible(), c.refused);
    EXPECT_EQ(bool(other), c.refused) << "other windows closed";
    // Closed here so a refused case's window does not reach the next case.
    if (other) other->close();
  }
}
// With the invoke hot key switched off nothing could end a recording: the window says so and Start
// is refused while it stays open; the key set again, Start records.
TEST_F(MovieSetup, WithoutTheInvokeKeyTheWindowSaysSoAndStartIsRefused) {
  storeRegion(Rect(40, 30, 320, 240));
  // InitPrefs reloads the preferences, so the window opened next sees the key cleared.
  PreferenceManager::SetPref(QStringLiteral("invokekey"), QByteArray());
  PreferenceManager::InitPrefs();
  class wMovieSetup* w = fresh();
  EXPECT_EQ(w->StaticText3->text(), QStringLiteral("No key ends a movie: set Show Main Window in Preferences."));
  ASSERT_TRUE(w->PushButton1->isEnabled());
  w->PushButton1->click();
  settle();
  EXPECT_FALSE(started) << "a recording started that no key could end";
  EXPECT_EQ(messages, QStringList{QStringLiteral("The movie could not be started: no key would end it. Set the Show "
                                                 "Main Window key in Preferences, then start the movie again.")});
  EXPECT_TRUE(OpenMovieSetup() && OpenMovieSetup()->isVisible());

  // Setting a key again and reloading makes the label name it and lets Start through.
  PreferenceManager::SetPref(QStringLiteral("invokekey"), QByteArray(1, char(101)));
  PreferenceManager::InitPrefs();
  messages.clear();
  w = fresh();
  EXPECT_EQ(w->StaticText3->text(), QStringLiteral("To end movie, press F9."));
  w->PushButton1->click();
  settle();
  EXPECT_TRUE(started);
  EXPECT_TRUE(messages.isEmpty());
}

// Global, because qInstallMessageHandler takes a plain function pointer that cannot capture;
// messages without "QFont" are dropped while it is installed.
QStringList fontWarnings;
void collectFontWarnings(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (text.contains(QLatin1String("QFont"))) fontWarnings << text;
}

TEST_F(MovieSetup, MovieWindowsBuildTheirFontsWithoutWarnings) {
  fontWarnings.clear();
  // Installed only around building both windows and restored before any expectation, so gtest's
  // own output is never caught.
  const QtMessageHandler previous = qInstallMessageHandler(collectFontWarnings);
  class wMovieSetup* w = fresh();
  auto* display = new class wMovieDisplay();
  qInstallMessageHandler(previous);
  EXPECT_TRUE(fontWarnings.isEmpty()) << fontWarnings.join("\n").toStdString();
  // The group's title is bold; its controls are not, and keep a usable size.
  EXPECT_TRUE(w->GroupBox1->font().bold());
  // Both a line edit and a checkbox must keep a normal weight and more than 6 pixels of font.
  for (QWidget* c : {static_cast<QWidget*>(w->EditField1), static_cast<QWidget*>(w->followmouse)}) {
    EXPECT_FALSE(c->font().bold());
    EXPECT_GT(QFontInfo(c->font()).pixelSize(), 6);
  }
  EXPECT_TRUE(display->StaticText7->font().bold());
  EXPECT_GT(QFontInfo(display->StaticText7->font()).pixelSize(), 6);
  // wMovieDisplay was made with new and no parent here, so the test deletes it itself.
  delete display;
}
}  // namespace
