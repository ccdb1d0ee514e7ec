// The multi-screen chooser as its user works it: a row picked with the mouse or the keyboard,
// the buttons clicked where they are shown, at other window sizes too; the shot kept on disk is
// compared with what the chosen screen showed.
#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "capture/ShotFixtures.h"
#include "capture/wCaptureMultiScreen.h"
#include "platform/dialogs/Canvas.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/ScreenGrabber.h"
#include "platform/Screens.h"
#include "shell/PreferenceManager.h"
#include "support/EdgeFollowing.h"
#include "support/FakeScreenGrabber.h"
#include "support/FakeScreens.h"
#include "support/FocusRound.h"
#include "platform/dialogs/RadioGroupFocus.h"
#include "platform/dialogs/VisibleFocus.h"
#include "support/TempXdg.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStyleFactory>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {
const QRect kMain(0, 0, 640, 480);
const QRect kLeft(-320, 0, 320, 240);

// What the fake desktop showed on a screen, built pixel by pixel.
QImage shownOn(const QRect& screen) {
  QImage image(screen.size(), QImage::Format_RGB32);
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x) image.setPixel(x, y, FakeScreenGrabber::PatternAt(screen.x() + x, screen.y() + y));
  return image;
}

class ScreenChooserInput : public ScreenChooserFixture {
public:
  ScreenChooserInput() : ScreenChooserFixture({kMain, kLeft}) {}

  // Opens the chooser as the full-screen command does, shown and active.
  void open() {
    chooser = wCaptureMultiScreen();
    chooser->show();
    chooser->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(chooser));
  }
  // A click at a point of the window, delivered to whatever control lies there.
  void clickAt(QPoint p) {
    QTest::mouseClick(chooser->windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
    QCoreApplication::processEvents();
  }
  void clickOn(QWidget* control, QPoint p) { clickAt(control->mapTo(chooser.data(), p)); }
  void clickRow(int row) {
    QListWidget* list = chooser->ListBox1;
    clickOn(list->viewport(), list->visualItemRect(list->item(row)).center());
  }
  void press(int key) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key(key));
  }
  // The pictures written into the image cache folder since the last call, read back from disk.
  QList<QImage> savedPictures() {
    QList<QImage> pictures;
    const QDir folder(GlobalCapture::GlobalCache->StorageFolder());
    for (const QString& name : folder.entryList({QStringLiteral("*.pict*")}, QDir::Files, QDir::Name)) {
      if (seen.contains(name)) continue;
      seen.insert(name);
      pictures << QImage(folder.filePath(name), "PNG").convertToFormat(QImage::Format_RGB32);
    }
    return pictures;
  }

  QSet<QString> seen;
};
}  // namespace

// Each way of choosing "Screen 2" and saving it keeps that screen's picture, and only it.
TEST_F(ScreenChooserInput, TheChosenScreenIsTheOneKept) {
  const struct {
    const char* name;
    std::function<void(ScreenChooserInput&)> choose;
  } cases[] = {
      {"mouse: the row, then Save Selected",
       [](ScreenChooserInput& t) {
         t.clickRow(1);
         t.clickOn(t.chooser->PushButton3, {10, 10});
       }},
      {"keyboard: Down, Tab to Save Selected, Space",
       [](ScreenChooserInput& t) {
         ASSERT_EQ(QApplication::focusWidget(), t.chooser->ListBox1);
         t.press(Qt::Key_Down);
         t.press(Qt::Key_Tab);
         ASSERT_EQ(QApplication::focusWidget(), t.chooser->PushButton3);
         t.press(Qt::Key_Space);
       }},
      {"keyboard: End, Up, Down, then Save Selected",
       [](ScreenChooserInput& t) {
         t.press(Qt::Key_End);
         t.press(Qt::Key_Up);
         t.press(Qt::Key_Down);
         t.clickOn(t.chooser->PushButton3, {10, 10});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    ASSERT_FALSE(HasFatalFailure());
    const QImage shown = shownOn(kLeft);
    c.choose(*this);
    ASSERT_FALSE(HasFatalFailure());
    const QList<QImage> saved = savedPictures();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first(), shown);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(!chooser || !chooser->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(chooser);
  }
}

// The preview shows the row picked with the mouse.
TEST_F(ScreenChooserInput, ClickingARowPreviewsItsScreen) {
  open();
  clickRow(1);
  EXPECT_TRUE(chooser->ListBox1->item(1)->isSelected());
  const QImage preview = chooser->Canvas1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The 320 x 240 screen fits the 321 x 197 preview shrunk, centred: its middle is the screen's.
  const QPoint middle(preview.width() / 2, preview.height() / 2);
  const QRgb want = FakeScreenGrabber::PatternAt(kLeft.center().x(), kLeft.center().y());
  EXPECT_LE(qAbs(qRed(preview.pixel(middle)) - qRed(want)), 4);
  EXPECT_LE(qAbs(qGreen(preview.pixel(middle)) - qGreen(want)), 4);
  clickRow(0);
  EXPECT_TRUE(chooser->ListBox1->item(0)->isSelected());
  EXPECT_EQ(chooser->selPic.size(), kMain.size());
}

// The preview grows with the window and the buttons keep their distances to its right and bottom
// edges: at each size a click where the button is shown presses it.
TEST_F(ScreenChooserInput, ButtonsFollowTheWindowsCornerAtOtherSizes) {
  const struct {
    QSize size;
    bool saveAll;
  } cases[] = {{QSize(681, 363), true}, {QSize(681, 363), false}, {QSize(300, 180), true}, {QSize(300, 180), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2 %3").arg(c.size.width()).arg(c.size.height()).arg(c.saveAll).toStdString());
    open();
    ASSERT_FALSE(HasFatalFailure());
    chooser->resize(c.size);
    QCoreApplication::processEvents();
    ASSERT_EQ(chooser->size(), c.size);
    // Laid out for 481 x 263: the preview at (140, 14) 321 x 197, Save Selected at (273, 223)
    // 107 x 20 and Save All at (392, 223) 69 x 20.
    const int right = c.size.width() - 481;
    const int down = c.size.height() - 263;
    EXPECT_EQ(chooser->Canvas1->geometry(), QRect(140, 14, 321 + right, 197 + down));
    const QPoint saveAll(392 + right + 60, 223 + down + 15);
    const QPoint saveSelected(273 + right + 5, 223 + down + 5);
    EXPECT_EQ(chooser->childAt(saveAll), chooser->PushButton1);
    EXPECT_EQ(chooser->childAt(saveSelected), chooser->PushButton3);
    clickAt(c.saveAll ? saveAll : saveSelected);
    const QList<QImage> saved = savedPictures();
    ASSERT_EQ(saved.size(), c.saveAll ? 2 : 1);
    EXPECT_EQ(saved.first().size(), kMain.size());
    EXPECT_EQ(saved.last().size(), c.saveAll ? kLeft.size() : kMain.size());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(chooser);
  }
}

// Every control after the chooser is made taller, shorter, wider, narrower or both, against its
// laid-out place in the 481 x 263 window: the list is locked to no edge and stays; the preview
// keeps its distance to all four edges; both buttons keep theirs to the right and bottom edges.
TEST_F(ScreenChooserInput, EveryControlFollowsItsEdgesWhicheverWayTheWindowIsResized) {
  using namespace EdgeFollowing;
  const LaidOut controls[] = {
      {"ListBox1", {20, 14, 108, 113}, L | T},
      {"Canvas1", {140, 14, 321, 197}, L | T | R | B},
      {"PushButton1", {392, 223, 69, 20}, R | B},
      {"PushButton3", {273, 223, 107, 20}, R | B},
  };
  const struct {
    const char* name;
    QSize change;
  } resizes[] = {
      {"taller", {0, 120}}, {"shorter", {0, -100}}, {"wider", {200, 0}}, {"narrower", {-150, 0}},
      {"larger", {220, 140}}, {"smaller", {-150, -100}}, {"narrower and taller", {-100, 80}},
  };
  open();
  ASSERT_FALSE(HasFatalFailure());
  const QSize first = chooser->size();
  ASSERT_EQ(first, QSize(481, 263));
  for (const auto& r : resizes) {
    SCOPED_TRACE(r.name);
    chooser->resize(first + r.change);
    QCoreApplication::processEvents();
    ASSERT_EQ(chooser->size(), first + r.change);
    const QSize area = chooser->size();
    for (const auto& c : controls) {
      QWidget* control = chooser->findChild<QWidget*>(QLatin1String(c.name));
      ASSERT_NE(control, nullptr) << c.name;
      ExpectInPlace(control, c, area, QSize(481, 263));
      const QRect at = control->geometry();
      EXPECT_EQ(chooser->childAt(at.center()) == control || control->isAncestorOf(chooser->childAt(at.center())), true)
          << c.name << " is covered";
    }
  }
}

namespace {
// The chooser's list and buttons show when they hold the keyboard, under the program's look on
// the Fusion style, told by their pixels.
class ScreenChooserFocus : public ScreenChooserInput {
protected:
  void SetUp() override {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    VisibleFocus::Install();
    ScreenChooserInput::SetUp();
  }
  void TearDown() override {
    ScreenChooserInput::TearDown();
    delete qApp->findChild<RadioGroupFocus*>();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  }
};

TEST_F(ScreenChooserFocus, EveryControlShowsWhenItHoldsTheKeyboard) {
  open();
  const QStringList visited = TabRound(chooser, QStringLiteral("chooser"));
  for (const char* control : {"ListBox1", "PushButton1", "PushButton3"})
    EXPECT_TRUE(visited.contains(QLatin1String(control))) << control << " in " << qPrintable(visited.join(' '));
}
}  // namespace
