#include "hotkeys/Themes.h"
#include "hotkeys/wTools.h"
#include "support/FakeClock.h"
#include "platform/Screens.h"
#include "shell/App.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"
#include "support/TempXdg.h"
#include "support/FakeScreens.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class ToolsWindow : public ::testing::Test {
protected:
  void SetUp() override {
    xdg.applyToThisProcess();
    Themes::SetBundleThemesFolder(QStringLiteral(VELLICOR_SOURCE_DIR "/resources/Themes"));
    Themes::LoadThemes();
    Screens::SetCurrent(&screens);
    Clock::SetCurrent(&clock);
    RunTools::SetAppState(0);
  }
  void TearDown() override {
    // The application's shared menus are top-level widgets too; they outlive every window.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (!qobject_cast<QMenu*>(w)) delete w;
    Clock::SetCurrent(nullptr);
    Screens::SetCurrent(nullptr);
    Themes::SetBundleThemesFolder(QString());
    RunTools::SetAppState(0);
  }

  TempXdg xdg;
  FakeScreens screens{{QRect(0, 0, 1600, 1000), QRect(-1280, 0, 1280, 1024)}};
  FakeClock clock;
};
}  // namespace

TEST_F(ToolsWindow, OpensCentredOnTheMainScreenWithTheThemesAreas) {
  class wTools* w = wTools();
  w->Reveal();
  EXPECT_EQ(RunTools::AppState(), 1);
  EXPECT_EQ(w->size(), Themes::ThemeImage().size());
  EXPECT_EQ(w->pos(), QPoint((1600 - 500) / 2, (1000 - 215) / 2));
  const struct {
    const char* area;
    QRect bounds;
  } areas[] = {{"regionClick", {20, 14, 140, 114}}, {"quitClick", {340, 183, 140, 20}}, {"previewClick", {180, 145, 140, 20}}};
  for (const auto& a : areas) EXPECT_EQ(w->findChild<QWidget*>(a.area)->geometry(), a.bounds) << a.area;
  // It shows the theme's picture.
  const QImage shown = w->grab().toImage();
  EXPECT_EQ(shown.pixelColor(250, 100).rgb(), Themes::ThemeImage().pixelColor(250, 100).rgb());
  // Where the theme's mask is transparent the window has no shape.
  EXPECT_FALSE(w->mask().isEmpty());
  EXPECT_LT(w->mask().boundingRect().width() * w->mask().boundingRect().height(), 500 * 215 + 1);
}

TEST_F(ToolsWindow, AreaAttributesReadLikeNumbers) {
  class wTools* w = wTools();
  QWidget* area = w->findChild<QWidget*>("aboutClick");
  const struct {
    const char* attribute;
    QRect bounds;
  } cases[] = {{"  ", {0, 0, 0, 0}}, {"1, 2, 3", {1, 2, 3, 0}}, {" 7 , 8x, abc, 9", {7, 8, 0, 9}}, {"5,6,7,8,9", {5, 6, 7, 8}}};
  for (const auto& c : cases) {
    w->SetControlPos(area, QString::fromLatin1(c.attribute));
    EXPECT_EQ(area->geometry(), c.bounds) << c.attribute;
  }
}

TEST_F(ToolsWindow, EscapeClosesAndOtherKeysDoNot) {
  QPointer<class wTools> w = wTools();
  w->Reveal();
  QTest::keyClick(w, Qt::Key_A);
  EXPECT_TRUE(w->isVisible());
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_TRUE(w->IsClosed());
  EXPECT_EQ(RunTools::AppState(), 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  // The next showing makes a new window.
  EXPECT_FALSE(wTools()->IsClosed());
}

TEST_F(ToolsWindow, FadeDelayIsHeldBetweenOneAndNineSeconds) {
  const struct {
    QVariant pref;
    int periodMs;
  } cases[] = {{5, 5000},  {0, 1000},  {42, 9000}, {QByteArray("abc"), 1000}, {QByteArray("3"), 3000}, {-2, 1000},
               {1, 1000},  {9, 9000},  {10, 9000}, {QByteArray("9"), 9000},   {QByteArray("10"), 9000}};
  for (const auto& c : cases) {
    PreferenceManager::SetPref("FadeDelay", c.pref);
    class wTools* w = wTools();
    EXPECT_EQ(w->Timer1->Period(), c.periodMs) << c.pref.toString().toStdString();
    w->close();
  }
}

TEST_F(ToolsWindow, CloseOutsideStateOneLeavesTheState) {
  class wTools* w = wTools();
  RunTools::SetAppState(3);  // a region shot started from the window
  w->close();
  EXPECT_EQ(RunTools::AppState(), 3);
}

// The theme's "WindowPosition" gives the size the window is centred for on the main screen
// (1600 x 1000 here, a half pixel dropped); the picture then gives its size.
TEST_F(ToolsWindow, ThemeWindowPositionPlacesIt) {
  const QString bundled = QStringLiteral(VELLICOR_SOURCE_DIR "/resources/Themes/Triangles/");
  QTemporaryDir themes;
  const QString folder = themes.filePath("Placed");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QFile::copy(bundled + "Triangles.png", folder + "/face.png"));
  ASSERT_TRUE(QFile::copy(bundled + "Triangles-mask.png", folder + "/face-mask.png"));
  const struct {
    const char* position;
    QPoint at;
  } cases[] = {
      {"0, 0, 500, 215", {550, 392}},
      {"0, 0, ScreenWidth, ScreenHeight", {0, 0}},
      {"10, 20, 300, 101", {650, 449}},
      {"0, 0, ScreenWidth", {0, 468}},  // no height: the window's least, 64
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    QFile data(folder + "/themedata.txt");
    ASSERT_TRUE(data.open(QIODevice::WriteOnly | QIODevice::Truncate));
    data.write(QByteArray("ThemeName = \"Placed\";\nThemePicture = \"face.png\";\nThemeMask = \"face-mask.png\";\n"
                          "ButtonScreen = \"180, 14, 140, 114\";\nWindowPosition = \"") +
               c.position + "\";\n");
    data.close();
    Themes::SetBundleThemesFolder(themes.path());
    Themes::LoadThemes();
    ASSERT_EQ(Themes::CurrentTheme()->Name(), "Placed");
    class wTools* w = wTools();
    EXPECT_EQ(w->geometry(), QRect(c.at, QSize(500, 215)));
    w->close();
  }
}

// Escape closes it whatever modifier is held with it; no other key does, modifiers or not.
TEST_F(ToolsWindow, EscapeWithAnyModifierClosesItAndNoOtherKeyDoes) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool closes;
  } cases[] = {
      {Qt::Key_Escape, Qt::ShiftModifier, true},     {Qt::Key_Escape, Qt::ControlModifier, true},
      {Qt::Key_Escape, Qt::AltModifier, true},       {Qt::Key_Return, Qt::NoModifier, false},
      {Qt::Key_W, Qt::ControlModifier, false},       {Qt::Key_Q, Qt::ControlModifier, false},
      {Qt::Key_Space, Qt::NoModifier, false},        {Qt::Key_F8, Qt::NoModifier, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
    QPointer<class wTools> w = wTools();
    w->Reveal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::keyClick(w, c.key, c.modifiers);
    EXPECT_EQ(w->IsClosed(), c.closes);
    EXPECT_EQ(RunTools::AppState(), c.closes ? 0 : 1);
    if (!c.closes) w->close();
  }
}

// Losing the activation to another window within its first second, fewer than 60 ticks after it
// opened, closes it while the application is in front; a second or more after, it stays (the idle
// timer closes it), and so it does when the application is not in front.
TEST_F(ToolsWindow, ADeactivationWithinItsFirstSecondClosesItAndALaterOneDoesNot) {
  App app;
  QWidget other;
  other.resize(200, 100);
  const struct {
    int64_t ticksAfterOpening;
    bool applicationInFront;
    bool closes;
  } cases[] = {
      {0, true, true},   {1, true, true},    {59, true, true},   {60, true, false},
      {61, true, false}, {600, true, false}, {0, false, false},  {59, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticksAfterOpening << " ticks, application "
                                    << (c.applicationInFront ? "in front" : "behind"));
    app.AppIsFront = c.applicationInFront;
    clock.ticks = 5000;
    QPointer<class wTools> w = wTools();
    w->Reveal();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    clock.ticks = 5000 + c.ticksAfterOpening;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // A closed window is deleted once the events are handled.
    EXPECT_EQ(w.isNull() || w->IsClosed() || !w->isVisible(), c.closes);
    EXPECT_EQ(RunTools::AppState(), c.closes ? 0 : 1);
    if (w) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
