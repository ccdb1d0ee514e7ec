/*
 * StoreFixture gives image-store tests a clock that stands still, a fake grabber whose mouse sits
 * at (512, 384), a captured log, recorded message boxes and set watermark and cursor preferences.
 * It also resets the RawPictureCache singleton before and after each test. The image cache is not
 * made in SetUp: a test calls makeCache before cache(), which dereferences
 * GlobalCapture::GlobalCache. Static helpers build patterned pictures, read and write files and
 * encode length-prefixed elements.
 */
#pragma once
#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "capture/RawPictureCache.h"
#include "platform/Clock.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/ScreenGrabber.h"
#include "shell/LogCapture.h"
#include "shell/PreferenceManager.h"
#include "support/TempXdg.h"
#include "support/FakeScreenGrabber.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStringList>
#include <gtest/gtest.h>

// A wall clock that stands still where the test puts it.
class StillClock : public Clock {
public:
  int64_t now = 3250000000;
  // Returns now as it stands, so a test moves time only by assigning to now.
  int64_t Seconds() const override { return now; }
};

// Temporary folders with the debug log on, a fake mouse and clock, recorded message boxes,
// and the watermark preferences set; the image cache is made by the test when it needs one.
class StoreFixture : public ::testing::Test {
protected:
  void SetUp() override {
    log_ = std::make_unique<LogCapture>(xdg);
    ScreenGrabber::SetCurrent(&grabber);
    grabber.mouse = QPoint(512, 384);
    Clock::SetCurrent(&clock);
    MessageBoxes::SetHandler([this](const QString& text) { messages << text; });
    PreferenceManager::SetPref("ImageCacheFolderLocation", QByteArray());
    PreferenceManager::SetPref("watermarkUsed", false);
    PreferenceManager::SetPref("watermarkText", QByteArray("<date>, <time>"));
    PreferenceManager::SetPref("watermarkpos", 0);
    PreferenceManager::SetPref("showcursor", false);
    // Cleared and its limit reset here and again in TearDown, so each test starts and leaves the
    // singleton in the same state.
    RawPictureCache::Instance().Clear();
    RawPictureCache::Instance().SetLimit(RawPictureCache::kDefaultLimitBytes);
  }
  void TearDown() override {
    GlobalCapture::ReleaseGlobalCache();
    RawPictureCache::Instance().Clear();
    RawPictureCache::Instance().SetLimit(RawPictureCache::kDefaultLimitBytes);
    MessageBoxes::SetHandler({});
    Clock::SetCurrent(nullptr);
    ScreenGrabber::SetCurrent(nullptr);
    log_.reset();
  }

  QString cacheFolder() const { return xdg.supportFolder() + "/Image Cache"; }
  QString indexPath() const { return cacheFolder() + "/picdata.txt"; }
  void makeCache() { GlobalCapture::GlobalCache = new ImageCache(); }
  ImageCache& cache() { return *GlobalCapture::GlobalCache; }
  // logCount goes through LogCapture::count, while logLinesWith counts every line containing part
  // and logHas stops at the first such line.
  int logCount(const QByteArray& line) const { return log_->count(line); }
  int logLinesWith(const QByteArray& part) const {
    int n = 0;
    for (const QByteArray& line : log_->lines()) n += line.contains(part) ? 1 : 0;
    return n;
  }
  bool logHas(const QByteArray& part) const {
    for (const QByteArray& line : log_->lines())
      if (line.contains(part)) return true;
    return false;
  }

public:
  // A small picture with a distinct pattern per seed.
  static QImage picture(int seed, int w = 40, int h = 30) {
    // Each channel is masked to 0..255; with seed 1, pixel (0, 0) is (1, 3, 0) and pixel (1, 0) is
    // (8, 3, 1).
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 7 + seed) & 255, (y * 5 + seed * 3) & 255, (x ^ y) & 255));
    return img;
  }
  static QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed ASSERT here returns from writeFile only; the calling test goes on unless it checks
    // HasFatalFailure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // One length-prefixed element.
  static QByteArray element(const QByteArray& text) {
    // Two bytes of length, high byte first, then the text: "abc" becomes 00 03 'a' 'b' 'c'.
    return QByteArray(1, char(text.size() >> 8)) + QByteArray(1, char(text.size() & 0xFF)) + text;
  }

protected:
  TempXdg xdg;
  FakeScreenGrabber grabber;
  StillClock clock;
  QStringList messages;

private:
  std::unique_ptr<LogCapture> log_;
};
