// The image browser's focus, seen: the strip and the preview each show when they hold the
// keyboard, under the program's look on the Fusion style, told by their pixels.
#include "browser/BrowserFixture.h"
#include "browser/ThumbViewer.h"
#include "platform/dialogs/Canvas.h"
#include "platform/dialogs/RadioGroupFocus.h"
#include "platform/dialogs/VisibleFocus.h"
#include "support/FocusRound.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class BrowserFocus : public BrowserTest {
protected:
  void SetUp() override {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    VisibleFocus::Install();
    BrowserTest::SetUp();
  }
  void TearDown() override {
    BrowserTest::TearDown();
    delete qApp->findChild<RadioGroupFocus*>();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  }
};

TEST_F(BrowserFocus, TheStripAndThePreviewShowWhenTheyHoldTheKeyboard) {
  addShot(1, 60, 40);
  addShot(2, 60, 40);
  class wImageBrowser* b = wImageBrowser();
  b->show();
  b->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(b));
  b->Thumbnails->setFocus(Qt::TabFocusReason);
  const QStringList visited = TabRound(b, QStringLiteral("Preview"));
  EXPECT_TRUE(visited.contains(QStringLiteral("Thumbnails"))) << qPrintable(visited.join(' '));
  EXPECT_TRUE(visited.contains(QStringLiteral("Canvas1"))) << qPrintable(visited.join(' '));
}
}  // namespace
