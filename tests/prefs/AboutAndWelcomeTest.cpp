#include "platform/Screens.h"
#include "platform/ValueText.h"
#include "prefs/wAbout.h"
#include "prefs/wSplash.h"
#include "shell/App.h"
#include "shell/PreferenceManager.h"
#include "support/FakeScreens.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
template <typename W>
void closeAndWait(QPointer<W>& w) {
  if (w) w->close();
  QTest::qWaitFor([&] { return w.isNull(); }, 2000);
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
