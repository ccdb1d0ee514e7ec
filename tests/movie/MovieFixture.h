#pragma once
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "hotkeys/KeyCombo.h"
#include "hotkeys/keymonitor.h"
#include "movie/FrameSeries.h"
#include "movie/MovieManager.h"
#include "movie/MovieRecorder.h"
#include "movie/MovieSettings.h"
#include "movie/PackedFrames.h"
#include "movie/wMovieDisplay.h"
#include "movie/wMovieSetup.h"
#include "support/FakeClock.h"
#include "support/FakeKeyboard.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/dialogs/SaveQuestion.h"
#include "platform/ScreenGrabber.h"
#include "platform/Screens.h"
#include "shell/LogCapture.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"
#include "support/TempXdg.h"
#include "support/FakeScreens.h"
#include "support/FakeScreenGrabber.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

constexpr int kF8 = 100;

// A recording on fake services: a clock that only the loop's sleeps and the test move, fake keys,
// a fake grabber and fake screens. The debug log is on, message boxes are recorded, and the
// hot-key monitor is a real one reading the fake keys.
class MovieFixture : public ::testing::Test {
protected:
  void SetUp() override {
    log_ = std::make_unique<LogCapture>(xdg);
    clock.micros = 1000000;
    Clock::SetCurrent(&clock);
    Keyboard::SetCurrent(&keys);
    ScreenGrabber::SetCurrent(&grabber);
    Screens::SetCurrent(&screens);
    MessageBoxes::SetHandler([this](const QString& text) { messages << text; });
    SaveQuestion::SetHandler([this](const QString& text) {
      questions << text;
      return SaveQuestion::Answer::Discard;
    });
    PreferenceManager::SetPref("scratchfolder", QByteArray());
    PreferenceManager::SetPref("showcursor", false);
    GlobalCapture::key_invoke = new KeyCombo();
    GlobalCapture::key_invoke->AddKey(kF8);
    // The monitor acts only once the image cache exists; the recorder never touches it.
    cacheWas_ = GlobalCapture::GlobalCache;
    if (!GlobalCapture::GlobalCache) GlobalCapture::GlobalCache = reinterpret_cast<ImageCache*>(&dummyCache_);
    MovieRecorder::Defaults.KeyTest = [this] { monitor.TestKeys(); };
    MovieRecorder::Defaults.Sleep = [this](int64_t micros) {
      ++sleeps;
      clock.micros += micros;
    };
    grabber.paint = [this](const QRect& r) {
      grabRects.push_back(r);
      grabTimes.push_back(clock.micros);
      if (onGrab) onGrab(int(grabRects.size()));
      if (failGrabAt == int(grabRects.size())) return QImage();
      return pattern(r, int(grabRects.size()));
    };
    RunTools::SetAppState(0);
  }

  void TearDown() override {
    // Every result window a test left, not only the last: a later test closing one would ask
    // about its unsaved recording with nobody to answer.
    QList<QPointer<class wMovieDisplay>> displays;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* display = qobject_cast<class wMovieDisplay*>(w)) displays << display;
    for (const QPointer<class wMovieDisplay>& display : std::as_const(displays))
      if (display) {
        display->DiscardUnsaved();
        delete display.data();
      }
    MovieManager::EraseMovieFiles();
    MovieManager::movSettings.reset();
    MovieRecorder::Defaults = MovieRecorder::Services();
    FrameSeries::MemoryBound = int64_t(1) << 30;
    GlobalCapture::GlobalCache = cacheWas_;
    delete GlobalCapture::key_invoke;
    GlobalCapture::key_invoke = nullptr;
    MessageBoxes::SetHandler({});
    SaveQuestion::SetHandler({});
    Screens::SetCurrent(nullptr);
    ScreenGrabber::SetCurrent(nullptr);
    Keyboard::SetCurrent(nullptr);
    Clock::SetCurrent(nullptr);
    RunTools::SetAppState(0);
    log_.reset();
  }

  // Grab n (from 1) of a rectangle: the desktop pattern shifted by n, so every frame differs.
  static QImage pattern(const QRect& r, int n) {
    QImage image(r.size(), QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < r.width(); ++x) line[x] = FakeScreenGrabber::PatternAt(r.x() + x + n, r.y() + y);
    }
    return image;
  }

  static std::shared_ptr<MovieSettings> settings(QRect region, int fps, double scale = 1, bool disk = false) {
    auto s = std::make_shared<MovieSettings>();
    s->Bounds = std::make_shared<Rect>(region.x(), region.y(), region.width(), region.height());
    s->DesiredFrameRate = fps;
    s->ScaleFactor = scale;
    s->UseHarddrive = disk;
    return s;
  }

  // Holds the invoke key from grab n on, so the key test of frame n + 1 stops the recording.
  void pressInvokeAfterGrab(int n) {
    onGrab = [this, n](int grab) {
      if (grab == n) keys.held.insert(kF8);
    };
  }

  QString readout(const char* name) {
    auto* label = wMovieDisplay()->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QString();
  }
  QString movieCache() const { return xdg.supportFolder() + "/Movie Cache"; }
  int logCount(const QByteArray& line) const { return log_->count(line); }
  QList<QByteArray> logLines() const { return log_->lines(); }

  TempXdg xdg;
  FakeClock clock;
  FakeKeyboard keys;
  FakeScreenGrabber grabber;
  FakeScreens screens{{QRect(0, 0, 1440, 900)}};
  keymonitor monitor;
  QStringList messages;
  QStringList questions;
  std::vector<QRect> grabRects;
  std::vector<int64_t> grabTimes;
  std::function<void(int)> onGrab;
  int failGrabAt = -1;
  int sleeps = 0;

private:
  std::unique_ptr<LogCapture> log_;
  ImageCache* cacheWas_ = nullptr;
  int dummyCache_ = 0;
};

// The movie windows with fresh default preferences on one fake screen, a fake grabber and clock,
// and message boxes recorded.
class MovieWindowFixture : public ::testing::Test {
protected:
  void SetUp() override {
    xdg.applyToThisProcess();
    PreferenceManager::Reset();
    PreferenceManager::RestoreDefaultPrefs();
    PreferenceManager::InitPrefs();
    Clock::SetCurrent(&clock);
    Screens::SetCurrent(&screens);
    ScreenGrabber::SetCurrent(&grabber);
    MessageBoxes::SetHandler([this](const QString& text) { messages << text; });
    RunTools::SetAppState(0);
  }
  // Called once the test's windows are closed and its own handlers reset.
  void TearDown() override {
    MessageBoxes::SetHandler({});
    ScreenGrabber::SetCurrent(nullptr);
    Screens::SetCurrent(nullptr);
    Clock::SetCurrent(nullptr);
    PreferenceManager::Reset();
  }
  static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  TempXdg xdg;
  FakeClock clock;
  FakeScreens screens{{QRect(0, 0, 1000, 700)}};
  FakeScreenGrabber grabber;
  QStringList messages;
};
