#include "support/TextFit.h"
#include "platform/Screens.h"
#include "platform/dialogs/WindowPlacement.h"
#include "prefs/CrashReporter.h"
#include "prefs/wAskQuit.h"
#include "platform/ValueText.h"
#include "prefs/wAbout.h"
#include "prefs/wSplash.h"
#include "shell/App.h"
#include "shell/PreferenceManager.h"
#include "support/FakeScreens.h"
#include "ConfiguredVersion.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Closes the window and waits until it is gone, or hidden for one that is kept when closed (the
// restart prompt): a window left open would be the one the next test finds.
template <typename W>
void closeAndWait(QPointer<W>& w) {
  if (!w) return;
  const bool deletedOnClose = w->testAttribute(Qt::WA_DeleteOnClose);
  w->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull() || (!deletedOnClose && !w->isVisible()); }, 2000))
      << w->objectName().toStdString() << " stayed after closing";
}

// Every channel of a within one of b.
bool near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
         std::abs(qBlue(a) - qBlue(b)) <= 1;
}
}  // namespace

TEST(About, VersionLineKeepsItsBlanks) {
  const struct {
    QString version;
    int build;
    QString line;
  } cases[] = {
      {"2.1", 14, "2.1 (Build 14)"},
      {"", 0, " (Build 0)"},
      {"1.0.0", 0, "1.0.0 (Build 0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(wAbout::VersionLine(c.version, c.build), c.line);
}

TEST(About, ShowsNameVersionAndCoverCentredOnFirstScreenOnce) {
  FakeScreens screens({QRect(0, 0, 1001, 800), QRect(1001, 0, 1920, 1080)});
  Screens::SetCurrent(&screens);
  QPointer<class wAbout> window = wAbout();
  window->Show();
  EXPECT_EQ(window->findChild<QLabel*>("StaticText2")->text(), QCoreApplication::applicationName());
  EXPECT_EQ(window->findChild<QLabel*>("StaticText4")->text(), QStringLiteral(CONFIGURED_VERSION_LINE));
  EXPECT_EQ(window->windowTitle(), QString());
  EXPECT_EQ(window->findChild<QWidget*>("ControlArea")->size(), QSize(264, 243));
  EXPECT_EQ(window->pos(), QPoint((1001 - window->width()) / 2, (800 - window->height()) / 2));

  // The cover fills its canvas on white.
  const QImage area = window->findChild<QWidget*>("ControlArea")->grab().toImage();
  EXPECT_EQ(area.pixel(5, 5), qRgb(255, 255, 255));
  const QImage canvas = window->findChild<QWidget*>("Canvas1")->grab().toImage();
  EXPECT_EQ(canvas.size(), QSize(145, 147));
  bool coverDrawn = false;
  for (int y = 0; y < canvas.height() && !coverDrawn; ++y)
    for (int x = 0; x < canvas.width(); ++x) coverDrawn |= canvas.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_TRUE(coverDrawn);

  // A second Show neither makes another window nor moves this one.
  window->move(30, 40);
  wAbout()->Show();
  EXPECT_EQ(wAbout(), window.data());
  EXPECT_EQ(window->pos(), QPoint(30, 40));
  closeAndWait(window);
  Screens::SetCurrent(nullptr);
}

class Welcome : public ::testing::Test {
protected:
  void TearDown() override {
    closeAndWait(window);
    PreferenceManager::Reset();
  }
  QCheckBox* box() { return window->findChild<QCheckBox*>("CheckBox1"); }
  QPointer<class wSplash> window;
};

TEST_F(Welcome, BandIsAFaintTintClosedByAGreyRow) {
  const QImage band = wSplash::Backdrop(450, 200);
  EXPECT_EQ(band.pixel(0, 0), qRgba(0, 0, 10, 15));
  EXPECT_EQ(band.pixel(449, 198), qRgba(0, 0, 10, 15));
  EXPECT_EQ(band.pixel(0, 199), qRgba(128, 128, 128, 255));
  EXPECT_EQ(band.pixel(449, 199), qRgba(128, 128, 128, 255));

  PreferenceManager::SetPref("ShowSplash", true);
  window = wSplash();
  window->Show();
  QWidget* canvas = window->findChild<QWidget*>("Canvas1");
  const QImage shown = canvas->grab().toImage();
  const QColor bg = window->palette().color(QPalette::Window);
  auto over = [](int under, int tint) { return (tint * 15 + under * 240 + 127) / 255; };
  const QRgb tinted = qRgb(over(bg.red(), 0), over(bg.green(), 0), over(bg.blue(), 10));
  for (QPoint p : {QPoint(2, 2), QPoint(449, 198), QPoint(5, 190)})
    EXPECT_TRUE(near(shown.pixel(p), tinted)) << p.x() << "," << p.y() << " " << std::hex << shown.pixel(p);
  for (int x : {0, 225, 449}) EXPECT_EQ(shown.pixel(x, 199), qRgb(128, 128, 128)) << x;

  // Enlarging the window moves nothing and leaves the band as it was.
  const QRect boxPlace = box()->geometry();
  const QRect okPlace = window->findChild<QPushButton*>("PushButton1")->geometry();
  window->resize(900, 600);
  QTest::qWait(0);
  EXPECT_EQ(canvas->geometry(), QRect(0, 0, 450, 200));
  EXPECT_EQ(box()->geometry(), boxPlace);
  EXPECT_EQ(window->findChild<QPushButton*>("PushButton1")->geometry(), okPlace);
  // The OK button is drawn in the window's bottom right, below the band, at its laid-out place.
  QPushButton* ok = window->findChild<QPushButton*>("PushButton1");
  const QImage whole = window->grab().toImage();
  const QImage button = ok->grab().toImage();
  const qreal ratio = whole.devicePixelRatio();
  const QPoint at = ok->parentWidget()->mapTo(window.data(), QPoint(361, 212)) * ratio;
  EXPECT_EQ(whole.copy(QRect(at, button.size())), button.copy().convertToFormat(whole.format()));
  EXPECT_NE(whole.copy(QRect(at, button.size())), whole.copy(QRect(at + QPoint(0, button.height() + 2), button.size())))
      << "nothing is drawn there";
}

TEST_F(Welcome, CheckBoxFollowsAndWritesShowSplash) {
  for (bool stored : {true, false}) {
    PreferenceManager::SetPref("ShowSplash", stored);
    window = wSplash();
    window->Show();
    EXPECT_EQ(box()->isChecked(), stored);
    // Opening leaves the preference as it was.
    EXPECT_EQ(ValueText::ToBool(PreferenceManager::GetPref("ShowSplash")), stored);
    box()->click();
    EXPECT_EQ(ValueText::ToBool(PreferenceManager::GetPref("ShowSplash")), !stored);
    box()->click();
    EXPECT_EQ(ValueText::ToBool(PreferenceManager::GetPref("ShowSplash")), stored);
    window->findChild<QPushButton*>("PushButton1")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    EXPECT_EQ(ValueText::ToBool(PreferenceManager::GetPref("ShowSplash")), stored);
  }
  // The text names F8 and comes in paragraphs.
  window = wSplash();
  const QString text = window->findChild<QLabel*>("StaticText1")->text();
  EXPECT_TRUE(text.contains("pressing the F8 key."));
  EXPECT_TRUE(text.contains("Welcome to Vellicor.\n\nVellicor"));
}


namespace {
// Every text of the welcome, About, crash and restart windows fits the place the layout gives it,
// at device-pixel ratio 1 and 2. With a desktop font given, each text is also one that would not
// fit at that font's size: the fitting had to shrink it, and the font that fits is the one applied.
void expectWindowTextsFit(const QFont* desktop = nullptr) {
  PreferenceManager::SetPref("ShowSplash", true);
  QPointer<QWidget> windows[] = {wSplash(), wAbout(), CrashReporter(), wAskQuit()};
  const struct {
    int window;
    const char* control;
    QSize frame;
    bool wrap;
  } cases[] = {
      {0, "StaticText1", {410, 138}, true}, {0, "CheckBox1", {200, 20}, false}, {0, "PushButton1", {69, 20}, false},
      {1, "StaticText2", {224, 20}, false}, {1, "StaticText4", {224, 18}, false},
      {2, "StaticText1", {446, 96}, true},  {2, "PushButton1", {115, 20}, false}, {2, "PushButton2", {80, 20}, false},
      {3, "StaticText2", {295, 20}, false}, {3, "StaticText1", {362, 40}, true},  {3, "CheckBox1", {233, 20}, false},
      {3, "PushButton1", {69, 20}, false},  {3, "PushButton2", {69, 20}, false},
  };
  for (const auto& c : cases) {
    QWidget* control = windows[c.window]->findChild<QWidget*>(QLatin1String(c.control));
    ASSERT_TRUE(control) << c.control;
    const std::string where = windows[c.window]->objectName().toStdString() + "." + c.control;
    EXPECT_EQ(control->size(), c.frame) << where;
    QString text;
    QSizeF box = c.frame;
    if (auto* label = qobject_cast<QLabel*>(control)) {
      text = label->text();
    } else {
      auto* button = qobject_cast<QAbstractButton*>(control);
      text = button->text();
      box = CaptionBox(button, c.frame);
    }
    ASSERT_FALSE(text.isEmpty()) << where;
    // Not shrunk past reading either.
    EXPECT_GE(QFontInfo(control->font()).pixelSize(), 8) << where;
    for (qreal ratio : {1.0, 2.0})
      EXPECT_TRUE(FitsAt(text, control->font(), box, c.wrap, ratio)) << where << " at ratio " << ratio;
    if (desktop) {
      QFont unfitted = control->font();
      unfitted.setPixelSize(QFontInfo(*desktop).pixelSize());
      EXPECT_FALSE(FitsAt(text, unfitted, box, c.wrap, 1.0) && FitsAt(text, unfitted, box, c.wrap, 2.0))
          << where << " fits at the desktop's size: the case shows nothing";
      EXPECT_LT(QFontInfo(control->font()).pixelSize(), QFontInfo(*desktop).pixelSize()) << where;
    }
  }
  for (QPointer<QWidget>& w : windows) closeAndWait(w);
  PreferenceManager::Reset();
}
}  // namespace

// This test runs once more with the screen scaled by 2.
TEST(WindowTexts, FitTheirLaidOutFramesAtRatio1And2) { expectWindowTextsFit(); }

// A desktop font wider and larger than the layouts were made for: every text is shrunk until it
// fits its frame, and is shown in the shrunk font.
TEST(WindowTexts, TextsTooWideForTheDesktopFontAreShrunkUntilTheyFit) {
  const QFont saved = QApplication::font();
  QFont wide(QStringLiteral("DejaVu Sans"));
  wide.setPixelSize(22);
  wide.setLetterSpacing(QFont::PercentageSpacing, 130);
  QApplication::setFont(wide);
  expectWindowTextsFit(&wide);
  QApplication::setFont(saved);
}

TEST(WindowPlacement, KeepsAWindowWhollyInsideTheArea) {
  const QRect area(100, 50, 800, 600);
  const struct {
    const char* what;
    QRect window;
    QPoint placed;
  } cases[] = {
      {"inside stays", QRect(200, 100, 300, 200), QPoint(200, 100)},
      {"past the right and bottom", QRect(700, 500, 300, 200), QPoint(600, 450)},
      {"far off the bottom right, as a scaled screen put it", QRect(3391, 1910, 450, 270), QPoint(450, 380)},
      {"left of and above", QRect(-40, 0, 300, 200), QPoint(100, 50)},
      {"wider and taller than the area keeps its top-left on it", QRect(300, 300, 1000, 700), QPoint(100, 50)},
      {"exactly the area", QRect(100, 50, 800, 600), QPoint(100, 50)},
      // Each edge: flush with it stays, one pixel past it comes back flush.
      {"flush with the right edge", QRect(600, 100, 300, 200), QPoint(600, 100)},
      {"one past the right edge", QRect(601, 100, 300, 200), QPoint(600, 100)},
      {"flush with the bottom edge", QRect(200, 450, 300, 200), QPoint(200, 450)},
      {"one past the bottom edge", QRect(200, 451, 300, 200), QPoint(200, 450)},
      {"flush with the left edge", QRect(100, 100, 300, 200), QPoint(100, 100)},
      {"one past the left edge", QRect(99, 100, 300, 200), QPoint(100, 100)},
      {"flush with the top edge", QRect(200, 50, 300, 200), QPoint(200, 50)},
      {"one past the top edge", QRect(200, 49, 300, 200), QPoint(200, 50)},
      {"past the top-right corner", QRect(650, -10, 300, 200), QPoint(600, 50)},
      {"past the bottom-left corner", QRect(50, 500, 300, 200), QPoint(100, 450)},
      {"exactly as wide, one past the right", QRect(101, 60, 800, 200), QPoint(100, 60)},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowPlacement::Inside(c.window, area), c.placed) << c.what;
}

// Made taller, shorter, wider, narrower or both, the welcome window keeps every control at its
// laid-out place, the text on the band included.
TEST_F(Welcome, EveryControlKeepsItsPlaceWhicheverWayTheWindowIsResized) {
  const struct {
    const char* name;
    QRect laidOut;  // in its parent: the text lies on the band
  } controls[] = {
      {"Canvas1", {0, 0, 450, 200}},
      {"CheckBox1", {20, 212, 200, 20}},
      {"PushButton1", {361, 212, 69, 20}},
      {"StaticText1", {20, 14, 410, 138}},
  };
  const QSize changes[] = {{0, 150}, {0, -60}, {200, 0}, {-150, 0}, {250, 180}, {-150, -60}, {100, -40}, {0, 0}};
  PreferenceManager::SetPref("ShowSplash", true);
  window = wSplash();
  window->Show();
  QTest::qWait(0);
  const QSize first = window->size();
  for (const QSize change : changes) {
    SCOPED_TRACE(testing::Message() << "by " << change.width() << ", " << change.height());
    window->resize(first + change);
    QTest::qWait(0);
    ASSERT_EQ(window->size(), (first + change).expandedTo(window->minimumSize()));
    for (const auto& c : controls) {
      QWidget* control = window->findChild<QWidget*>(QLatin1String(c.name));
      ASSERT_NE(control, nullptr) << c.name;
      EXPECT_EQ(control->pos(), c.laidOut.topLeft()) << c.name;
      EXPECT_EQ(control->size(), c.laidOut.size()) << c.name;
    }
  }
}
