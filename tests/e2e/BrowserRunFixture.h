#pragma once
#include "support/ProgramSession.h"

#include <QDir>
#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

// True when the rectangle of the screen holds a pixel of exactly this colour.
inline bool showsColour(XTestDriver& input, const QRect& rect, QRgb colour) {
  const QImage shown = input.grabRoot(rect).convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < shown.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
    for (int x = 0; x < shown.width(); ++x)
      if ((line[x] & 0xffffff) == (colour & 0xffffff)) return true;
  }
  return false;
}

// The program under openbox, started by the test; its file dialogs open in a home folder of its own.
class BrowserRunFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(s.x.ok());
    ASSERT_TRUE(s.startWindowManager());
    home = s.xdg.root() + "/home";
    ASSERT_TRUE(QDir().mkpath(home));
    s.setEnv("HOME", home);
  }

  ProgramSession s;
  QString home;
};
