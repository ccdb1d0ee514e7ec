#include "MovieCheck.h"

#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "hotkeys/KeyCombo.h"
#include "hotkeys/keymonitor.h"
#include "movie/FrameSeries.h"
#include "movie/MovieExporter.h"
#include "movie/MovieManager.h"
#include "movie/MovieRecorder.h"
#include "movie/MovieSettings.h"
#include "movie/wMovieDisplay.h"
#include "platform/dialogs/SaveQuestion.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/media/MovieCompressionDialog.h"
#include "platform/x11/X11Keyboard.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/x11/X11Screens.h"
#include "shell/LogCapture.h"
#include "shell/RunTools.h"
#include "support/TempXdg.h"
#include "support/XvfbServer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
constexpr QRgb kBackground = 0x203040;
constexpr QRgb kWindow = 0xE0A010;
const QRect kRegion(100, 80, 320, 240);
const QSize kWindowSize(80, 60);

// The real grabber, counting its grabs so another thread can follow the recording.
class CountingGrabber : public X11ScreenGrabber {
public:
  using X11ScreenGrabber::X11ScreenGrabber;
  // The recorder grabs into pictures its store has let go of: a picture reused too early would
  // change a stored frame, which the frame checks below would see.
  QImage GrabInto(const QRect& r, QImage&& spare) override {
    if (!spare.isNull()) ++reused;
    if (grabs == 0) first.start();
    QImage image = X11ScreenGrabber::GrabInto(r, std::move(spare));
    lastNs = first.nsecsElapsed();
    ++grabs;
    return image;
  }
  // The time from the first grab's start to the last grab's end: what the recording spanned,
  // without the set-up before it or the saving after it, which a loaded machine stretches.
  double spanSeconds() const { return lastNs / 1e9; }
  std::atomic<int> reused{0};
  std::atomic<int> grabs{0};
  QElapsedTimer first;
  qint64 lastNs = 0;
};

// The region as the screen shows it with the window's top-left corner at x.
QImage expectedAt(int x) {
  QImage image(kRegion.size(), QImage::Format_RGB32);
  image.fill(QColor::fromRgb(kBackground | 0xFF000000u));
  const QRect window = QRect(QPoint(x, 150), kWindowSize).translated(-kRegion.topLeft()) & QRect(QPoint(), kRegion.size());
  for (int yy = window.top(); yy <= window.bottom(); ++yy)
    for (int xx = window.left(); xx <= window.right(); ++xx) image.setPixel(xx, yy, kWindow | 0xFF000000u);
  return image;
}

// Moves a plain window across the region, one step after every two grabs, then presses F8.
void playScene(const QByteArray& display, const CountingGrabber& grabber, const std::vector<int>& positions) {
  Display* d = XOpenDisplay(display.constData());
  if (!d) return;
  const Window root = DefaultRootWindow(d);
  const auto waitGrabs = [&](int n) {
    const int until = grabber.grabs + n;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (grabber.grabs < until && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  waitGrabs(1);
  XSetWindowAttributes attrs;
  attrs.background_pixel = kWindow;
  attrs.override_redirect = True;
  const Window w = XCreateWindow(d, root, positions.front(), 150, unsigned(kWindowSize.width()),
                                 unsigned(kWindowSize.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel | CWOverrideRedirect, &attrs);
  XMapWindow(d, w);
  XSync(d, False);
  for (int x : positions) {
    XMoveWindow(d, w, x, 150);
    XSync(d, False);
    waitGrabs(2);
  }
  const KeyCode f8 = XKeysymToKeycode(d, XK_F8);
  XTestFakeKeyEvent(d, f8, True, CurrentTime);
  XSync(d, False);
  // The frame that sees the key is the last one.
  waitGrabs(1);
  XTestFakeKeyEvent(d, f8, False, CurrentTime);
  XDestroyWindow(d, w);
  XCloseDisplay(d);
}

TEST(MovieRecordingX11Test, MovingWindowRecordedAndWrittenLosslessly) {
  XvfbServer xvfb(640, 480);
  ASSERT_TRUE(xvfb.ok());
  const QByteArray display = xvfb.display().toLatin1();
  TempXdg xdg;
  LogCapture log(xdg);
  MessageBoxes::SetHandler([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
  SaveQuestion::SetHandler([](const QString&) { return SaveQuestion::Answer::Discard; });

  {
    Display* d = XOpenDisplay(display.constData());
    ASSERT_TRUE(d);
    XSetWindowBackground(d, DefaultRootWindow(d), kBackground);
    XClearWindow(d, DefaultRootWindow(d));
    XSync(d, False);
    XCloseDisplay(d);
  }
  CountingGrabber grabber(display);
  X11Keyboard keyboard(display);
  X11Screens screens(display);
  ScreenGrabber::SetCurrent(&grabber);
  Keyboard::SetCurrent(&keyboard);
  Screens::SetCurrent(&screens);
  GlobalCapture::key_invoke = new KeyCombo();
  GlobalCapture::key_invoke->AddKey(100);  // F8
  int dummyCache = 0;
  ImageCache* cacheWas = GlobalCapture::GlobalCache;
  GlobalCapture::GlobalCache = reinterpret_cast<ImageCache*>(&dummyCache);
  keymonitor monitor;
  MovieRecorder::Defaults.KeyTest = [&] { monitor.TestKeys(); };

  // Across the region and out again, about three seconds at 10 frames a second.
  std::vector<int> positions;
  for (int x = 20; x <= 480; x += 30) positions.push_back(x);
  std::thread scene(playScene, display, std::cref(grabber), positions);
  auto settings = std::make_shared<MovieSettings>();
  settings->Bounds = std::make_shared<Rect>(kRegion.x(), kRegion.y(), kRegion.width(), kRegion.height());
  settings->DesiredFrameRate = 10;
  settings->ScaleFactor = 1;
  MovieManager::startRecordingMovie(settings);
  scene.join();
  const double seconds = grabber.spanSeconds();

  ASSERT_TRUE(MovieManager::MovieCache);
  FrameSeries& store = *MovieManager::MovieCache;
  EXPECT_EQ(RunTools::AppState(), 0);
  EXPECT_GE(store.NumberFrames, int(positions.size()) * 2);
  EXPECT_GT(grabber.reused, 0);
  // Every frame shows the screen as it was at one moment, and the window only moves on.
  std::vector<QImage> scenes{expectedAt(-1000)};
  for (int x : positions) scenes.push_back(expectedAt(x));
  size_t at = 0;
  for (int i = 0; i <= store.FrameCount(); ++i) {
    const QImage frame = store.Frame(i);
    while (at < scenes.size() && frame != scenes[at]) ++at;
    ASSERT_LT(at, scenes.size()) << "frame " << i << " matches no screen state in order";
  }
  // The last position was seen too (out of the region it looks like the bare desktop).
  EXPECT_EQ(scenes[at], scenes.back());

  QTemporaryDir out;
  struct Case {
    MovieCompression::Codec codec;
    const char* name;
  };
  for (const Case& c : {Case{MovieCompression::Codec::Animation, "qtrle"}, Case{MovieCompression::Codec::PNG, "png"}}) {
    MovieCompressionDialog::SetHandler([&](const MovieCompression&, int, int) {
      MovieCompression chosen;
      chosen.codec = c.codec;
      return std::optional<MovieCompression>(chosen);
    });
    MovieExporter exporter(*MovieManager::movSettings, MovieManager::MovieCache);
    exporter.SelectSettings();
    const QString file = out.filePath(QString(c.name) + ".mov");
    ASSERT_TRUE(exporter.SaveMovieTo(file)) << exporter.Error().toStdString();
    const MovieCheck::Probe p = MovieCheck::probe(file);
    EXPECT_EQ(p.codec, c.name);
    EXPECT_EQ(QSize(p.width, p.height), kRegion.size());
    // The movie plays as fast as the screen was recorded: the frames kept over the time the
    // grabs spanned by the test's own watch, whole frames a second, never above the rate asked.
    ASSERT_TRUE(p.rate.endsWith("/1")) << p.rate.toStdString();
    const int rate = p.rate.chopped(2).toInt();
    EXPECT_NEAR(rate, store.NumberFrames / seconds, 1.5) << store.NumberFrames << " frames in " << seconds << " s";
    EXPECT_LE(rate, 10);
    EXPECT_EQ(p.frames, store.NumberFrames);
    const QList<QImage> frames = MovieCheck::decode(file, kRegion.width(), kRegion.height());
    ASSERT_EQ(frames.size(), store.NumberFrames);
    for (int i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], store.Frame(i)) << c.name << " frame " << i;
  }

  if (QWidget* w = wMovieDisplay()) {
    w->close();
    delete w;
  }
  MovieManager::EraseMovieFiles();
  MovieCompressionDialog::SetHandler({});
  MovieRecorder::Defaults = MovieRecorder::Services();
  GlobalCapture::GlobalCache = cacheWas;
  delete GlobalCapture::key_invoke;
  GlobalCapture::key_invoke = nullptr;
  Screens::SetCurrent(nullptr);
  Keyboard::SetCurrent(nullptr);
  ScreenGrabber::SetCurrent(nullptr);
  MessageBoxes::SetHandler({});
  SaveQuestion::SetHandler({});
}
}  // namespace
