#pragma once
#include "support/ProgramSession.h"

#include <QDir>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

#include <initializer_list>

// True when a 1280 x 1024 picture is in this colour at each of the points, within a JPEG's few
// steps.
inline bool screenColourAt(const QImage& picture, unsigned colour, std::initializer_list<QPoint> points) {
  if (picture.size() != QSize(1280, 1024)) return false;
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  for (const QPoint& p : points) {
    const QRgb pixel = rgb.pixel(p);
    if (qAbs(qRed(pixel) - qRed(colour)) > 6 || qAbs(qGreen(pixel) - qGreen(colour)) > 6 ||
        qAbs(qBlue(pixel) - qBlue(colour)) > 6)
      return false;
  }
  return true;
}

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
  BrowserRunFixture() = default;
  // On a screen of this size.
  explicit BrowserRunFixture(QSize screen) : s(screen.width(), screen.height()) {}
  void SetUp() override {
    ASSERT_TRUE(s.x.ok());
    ASSERT_TRUE(s.startWindowManager());
    home = s.xdg.root() + "/home";
    ASSERT_TRUE(QDir().mkpath(home));
    s.setEnv("HOME", home);
  }

  // Middle of the strip's thumbnail of this colour (the strip is the browser's left 126 pixels),
  // once it is drawn; a null point when it is not within 5 s.
  QPoint thumbnail(const QRect& browser, unsigned colour) {
    QPoint middle;
    VellicorProcess::waitFor(
        [&] {
          const QImage strip = s.input->grabRoot(QRect(browser.topLeft(), QSize(126, browser.height())))
                                   .convertToFormat(QImage::Format_RGB32);
          QRect found;
          for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x)
              if ((strip.pixel(x, y) & 0xffffff) == colour) found |= QRect(x, y, 1, 1);
          if (!found.isNull()) middle = browser.topLeft() + found.center();
          return !found.isNull();
        },
        5000);
    return middle;
  }

  QString names() { return s.input->mappedWindowNames().join(", "); }

  // The key with a modifier held around it.
  void chord(const char* modifier, const char* key) {
    s.input->keyDown(modifier);
    s.input->tap(key);
    s.input->keyUp(modifier);
  }

  // Gives the window the keyboard as a user does: a click on its title bar when another has it,
  // or Alt-Tab when another window covers it (the browser brought up by a new shot).
  bool focus(const QString& title) {
    if (s.waitForFocus(title, 2000)) return true;
    const QRect window = s.waitForWindow(title, 5000);
    if (window.isNull()) return false;
    s.input->click(window.center().x(), window.top() - 8);
    if (s.waitForFocus(title, 3000)) return true;
    for (int i = 0; i < 3; ++i) {
      chord("Alt_L", "Tab");
      if (s.waitForFocus(title, 3000)) return true;
    }
    return false;
  }

  // The picture file added to the index since before was listed, once it is; empty when none is
  // within the time.
  QString added(const QStringList& before, int timeoutMs = 10000) {
    QString file;
    VellicorProcess::waitFor(
        [&] {
          for (const QString& f : s.cacheFiles())
            if (!before.contains(f) && s.picdata().contains(f.toUtf8())) file = f;
          return !file.isEmpty();
        },
        timeoutMs);
    return file;
  }

  // A full-screen shot of the screen filled with this colour, by the hot key; its picture file.
  QString shoot(unsigned colour) {
    const QStringList before = s.cacheFiles();
    s.input->fillRoot(QRect(0, 0, 1280, 1024), colour);
    if (!s.tapUntilLogged("F7", "HandleKeyPress: 2")) return {};
    return added(before);
  }

  // The keys typed into the top window of this title until it closes; true once it has. A new
  // shot brings the browser forward, and the window manager then hands the keyboard on to the
  // window over it: keys typed in that moment are lost, and the user types again.
  bool answerTop(const QString& title, const std::function<void()>& keys) {
    const int open = int(s.input->windowGeometries(title).size());
    const auto closed = [&] { return s.input->windowGeometries(title).size() < open; };
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!focus(title)) return closed();
      keys();
      if (VellicorProcess::waitFor(closed, 3000)) return true;
    }
    return false;
  }

  // Escape (or this key) in the top window of this title; true once it has closed.
  bool closeTop(const QString& title, const char* key = "Escape") {
    return answerTop(title, [&] { s.input->tap(key); });
  }

  ProgramSession s;
  QString home;
};
