#include "support/ProgramSession.h"

#include <QImage>

#include <gtest/gtest.h>

// The full-screen key with the default post-processing: the browser comes up with the new shot.
namespace {
// True when the rectangle of the screen holds a pixel of exactly this colour.
bool showsColour(XTestDriver& input, const QRect& rect, QRgb colour) {
  const QImage shown = input.grabRoot(rect).convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < shown.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
    for (int x = 0; x < shown.width(); ++x)
      if ((line[x] & 0xffffff) == (colour & 0xffffff)) return true;
  }
  return false;
}

TEST(BrowserRun, FullScreenKeyShowsTheBrowserWithTheNewShotPreviewed) {
  ProgramSession s;
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->fillRoot(QRect(0, 0, 1280, 1024), 0x203040);
  s.input->fillRoot(QRect(800, 100, 400, 300), 0xff0000);
  s.input->tap("F7");
  const QRect window = s.waitForWindow("Preview");
  ASSERT_FALSE(window.isNull());
  // The preview sits right of the strip; large blocks keep their colour when shrunk.
  const QRect preview = window.adjusted(126, 0, 0, 0);
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return showsColour(*s.input, preview, 0xff0000); }, 10000));

  // A second shot while the browser is open: it becomes the one chosen and previewed.
  s.input->fillRoot(QRect(800, 100, 400, 300), 0xff00ff);
  s.input->tap("F7");
  ASSERT_TRUE(s.waitForCacheFiles(2));
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return showsColour(*s.input, preview, 0xff00ff); }, 10000));
  EXPECT_TRUE(s.quit());
}
}  // namespace
