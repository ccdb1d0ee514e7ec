#include "support/InkBox.h"
#include "support/PdfPages.h"
#include "support/ProgramSession.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Page Setup from the browser's File menu, by keys as a user goes: what is chosen there is what
// the next print's page has, what is cancelled is not, and neither road leaves a word on standard
// error nor a toolkit warning in the log.
namespace {
TEST(PageSetupRun, TheChosenPageIsPrintedAndNothingElseIsSaid) {
  if (!HavePdfRenderer()) GTEST_SKIP() << "needs pdftoppm";
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  ASSERT_TRUE(s.startWindowManager());
  QTemporaryDir out;
  const QString pdf = out.filePath("page.pdf");
  s.setPrefs({{"PPFunction", "1"},
              {"showcursor", "False"},
              {"printsettings", "output=" + QFile::encodeName(pdf) + ";" + kA4HalfInchMargins}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->fillRoot(QRect(0, 0, 1280, 1024), 0x2040a0);
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  ASSERT_TRUE(s.waitForCacheFiles(1));
  const auto windows = [&] { return s.input->mappedWindowNames().join(", ").toStdString(); };
  ASSERT_TRUE(s.waitForFocus("Preview")) << windows();

  // Alt to the menu bar, Down into File (Save As), Down to Page Setup, Return.
  const auto openPageSetup = [&] {
    if (!s.waitForFocus("Preview")) return false;
    s.input->tap("Alt_L");
    s.input->tap("Down");
    if (!VellicorProcess::waitFor([&] { return s.input->openMenus() > 0 && s.input->keyboardGrabbedByOther(); }, 5000))
      return false;
    s.input->tap("Down");
    s.input->tap("Return");
    return s.waitForFocus("Page Setup");
  };
  const auto printed = [&]() -> QImage {
    QFile::remove(pdf);
    if (!s.waitForFocus("Preview")) return {};
    s.input->keyDown("Control_L");
    s.input->tap("p");
    s.input->keyUp("Control_L");
    if (!s.waitForFocus("Print")) return {};
    s.input->tap("Return");
    if (!VellicorProcess::waitFor([&] { return QFileInfo(pdf).size() > 0 && s.input->windowGeometry("Print").isNull(); }))
      return {};
    // A file still being written renders as nothing.
    QList<QImage> pages;
    VellicorProcess::waitFor([&] { return (pages = RenderPdfPages(pdf)).size() == 1; }, 10000);
    return pages.size() == 1 ? pages.first() : QImage();
  };
  // The whole screen, 1280 x 1024, shrunk into the printable area with its shape kept.
  const auto expectPage = [&](const QImage& page, QSize size, QSize printedSize) {
    ASSERT_EQ(page.size(), size);
    const QRect ink = InkBox(page);
    EXPECT_NEAR(ink.left(), 36, 1);
    EXPECT_NEAR(ink.top(), 36, 1);
    EXPECT_NEAR(ink.width(), printedSize.width(), 2);
    EXPECT_NEAR(ink.height(), printedSize.height(), 2);
  };

  // The paper has the keyboard first; Tab goes on to the orientation chosen, whose arrow keys
  // choose the other.
  // Landscape chosen and taken with Return: the page lies on its side, the margins kept.
  ASSERT_TRUE(openPageSetup()) << windows();
  s.input->tap("Tab");
  s.input->tap("Right");
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForNoWindow("Page Setup", 5000));
  {
    SCOPED_TRACE("landscape");
    expectPage(printed(), QSize(842, 595), QSize(654, 523));
  }

  // Portrait chosen, then Escape: the page stays on its side.
  ASSERT_TRUE(openPageSetup()) << windows();
  s.input->tap("Tab");
  s.input->tap("Left");
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForNoWindow("Page Setup", 5000));
  {
    SCOPED_TRACE("portrait cancelled");
    expectPage(printed(), QSize(842, 595), QSize(654, 523));
  }

  // Portrait again, taken this time.
  ASSERT_TRUE(openPageSetup()) << windows();
  s.input->tap("Tab");
  s.input->tap("Left");
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForNoWindow("Page Setup", 5000));
  {
    SCOPED_TRACE("portrait");
    expectPage(printed(), QSize(595, 842), QSize(523, 418));
  }

  // Read before the quit, which moves the log to the Trash.
  const QList<QByteArray> logged = s.logLines();
  ASSERT_TRUE(s.quit());
  EXPECT_EQ(s.program->foreignStderrLines().join('\n').toStdString(), "");
  for (const QByteArray& line : logged)
    EXPECT_FALSE(line.startsWith("Qt: ")) << "a toolkit warning: " << line.constData();
}
}  // namespace
