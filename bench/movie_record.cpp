// Screen movies (1920 x 1080 by default, or the size given): recording 30 frames a second on a
// private Xvfb whose desktop has a moving window and a window of scrolling text, in memory mode
// and in disk mode (share of due frames taken, CPU in cores, peak resident memory, and the CPU the
// X server spends handing out the pictures); beside it, the ffmpeg command line's x11grab
// recording the same screen at the same rate into a lossless file. Then writing the stored frames
// into a movie with each codec, in frames per second, against the ffmpeg command line encoding the
// same frames with the same codec.
//
//   movie_record [seconds [frames to write [codec [WIDTHxHEIGHT]]]]
//   (default 60 s, 300 frames, every codec, 1920x1080; 0 frames skips the writing)
#include "ScreenPicture.h"

#include "movie/FrameSeries.h"
#include "movie/MovieExporter.h"
#include "movie/MovieManager.h"
#include "movie/MovieRecorder.h"
#include "movie/MovieSettings.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/media/MovieCompressionDialog.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/x11/X11Screens.h"
#include "shell/RunTools.h"
#include "support/XvfbServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
int kWidth = 1920, kHeight = 1080;
constexpr int kRate = 30;

// CPU seconds a process has spent so far (user and system).
double processCpuSeconds(long pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray line = stat.readAll();
  // The fields after the command name, which may hold spaces, start past its closing parenthesis.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return 0;
  return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peakResidentKb() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

void resetPeakResident() {
  QFile clear("/proc/self/clear_refs");
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// The desktop: a picture of text and a photo as the root background, a window moving across it
// and a window whose text scrolls by one line every frame period.
struct Scene {
  std::atomic<bool> stop{false};
  double cpu = 0;

  void run(QByteArray display) {
    Display* d = XOpenDisplay(display.constData());
    if (!d) return;
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    QImage desktop = bench::ScreenPicture().scaled(kWidth, kHeight);
    XImage* image = XCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap, 0,
                                 reinterpret_cast<char*>(desktop.bits()), kWidth, kHeight, 32,
                                 int(desktop.bytesPerLine()));
    const Pixmap background = XCreatePixmap(d, root, kWidth, kHeight, unsigned(DefaultDepth(d, screen)));
    GC gc = XCreateGC(d, root, 0, nullptr);
    XPutImage(d, background, gc, image, 0, 0, 0, 0, kWidth, kHeight);
    image->data = nullptr;
    XDestroyImage(image);
    XSetWindowBackgroundPixmap(d, root, background);
    XClearWindow(d, root);

    XSetWindowAttributes attrs;
    attrs.override_redirect = True;
    attrs.background_pixel = 0x3060A0;
    const Window mover = XCreateWindow(d, root, 0, 300, 500, 350, 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWBackPixel | CWOverrideRedirect, &attrs);
    attrs.background_pixel = 0xFFFFFF;
    const Window text = XCreateWindow(d, root, 1200, 100, 640, 800, 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel | CWOverrideRedirect, &attrs);
    XMapWindow(d, mover);
    XMapWindow(d, text);
    XSetForeground(d, gc, 0x000000);
    XSync(d, False);
    int x = 0, line = 0;
    while (!stop) {
      x = (x + 12) % (kWidth - 500);
      XMoveWindow(d, mover, x, 300);
      XCopyArea(d, text, text, gc, 0, 16, 640, 784, 0, 0);
      XClearArea(d, text, 0, 784, 640, 16, False);
      const QByteArray words = QByteArray("line ") + QByteArray::number(++line) +
                               " the quick brown fox jumps over the lazy dog, and the log scrolls on";
      XDrawString(d, text, gc, 4, 796, words.constData(), int(words.size()));
      XSync(d, False);
      std::this_thread::sleep_for(std::chrono::microseconds(1000000 / kRate));
    }
    XFreeGC(d, gc);
    XCloseDisplay(d);
    cpu = cpuSeconds(RUSAGE_THREAD);
  }
};

struct Recording {
  int frames = 0;
  double seconds = 0;
  double cores = 0;
  double serverCores = 0;  // the X server's CPU while the recording ran
  long peakKb = 0;
};

Recording record(const QByteArray& display, long server, bool disk, double seconds) {
  Scene scene;
  std::thread sceneThread([&] { scene.run(display); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto settings = std::make_shared<MovieSettings>();
  settings->Bounds = std::make_shared<Rect>(0, 0, kWidth, kHeight);
  settings->DesiredFrameRate = kRate;
  settings->ScaleFactor = 1;
  settings->UseHarddrive = disk;
  QElapsedTimer clock;
  MovieRecorder::Defaults.KeyTest = [&] {
    if (clock.isValid() && clock.elapsed() >= qint64(seconds * 1000)) MovieManager::stopRecordingMovie();
  };
  resetPeakResident();
  const double cpuBefore = cpuSeconds(RUSAGE_SELF);
  const double serverBefore = processCpuSeconds(server);
  clock.start();
  MovieManager::startRecordingMovie(settings);
  const double serverAfter = processCpuSeconds(server);
  MovieManager::MovieCache->Finish();
  const double cpuAfter = cpuSeconds(RUSAGE_SELF);
  Recording r;
  r.peakKb = peakResidentKb();
  scene.stop = true;
  sceneThread.join();
  r.frames = MovieManager::MovieCache->NumberFrames;
  r.seconds = settings->FinalDuration;
  r.cores = (cpuAfter - cpuBefore - scene.cpu) / r.seconds;
  r.serverCores = (serverAfter - serverBefore) / r.seconds;
  return r;
}

// The ffmpeg command line's x11grab recording the same screen at the same rate into a lossless
// file (H.264 without loss, its fastest preset): its frames kept and cores beside ours.
void recordWithFfmpeg(const QByteArray& display, long server, double seconds, const QString& out) {
  Scene scene;
  std::thread sceneThread([&] { scene.run(display); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const QStringList args{"-y", "-v", "error", "-f", "x11grab", "-framerate", QString::number(kRate), "-video_size",
                         QString("%1x%2").arg(kWidth).arg(kHeight), "-draw_mouse", "0", "-i", QString::fromLatin1(display),
                         "-t", QString::number(seconds), "-c:v", "libx264rgb", "-preset", "ultrafast", "-qp", "0", out};
  const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
  const double serverBefore = processCpuSeconds(server);
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start("ffmpeg", args);
  const bool ok = p.waitForFinished(-1) && p.exitCode() == 0;
  const double wall = double(t.nsecsElapsed()) / 1e9;
  const double serverAfter = processCpuSeconds(server);
  const double childAfter = cpuSeconds(RUSAGE_CHILDREN);
  scene.stop = true;
  sceneThread.join();
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_packets", "-of", "csv=p=0", out});
  probe.waitForFinished(-1);
  const int frames = probe.readAllStandardOutput().trimmed().toInt();
  const double due = std::floor(seconds * kRate);
  std::printf("  %-6s frames %d of %.0f due (%.1f %%), %.2f cores, X server %.2f cores%s\n", "ffmpeg", frames, due,
              100.0 * frames / due, (childAfter - childBefore) / wall, (serverAfter - serverBefore) / wall,
              ok ? "" : " (ffmpeg failed)");
}

struct Codec {
  MovieCompression::Codec codec;
  const char* name;
  QStringList ffmpegArgs;
};

double ffmpegFps(const QString& raw, int frames, const Codec& c, const QString& out) {
  QStringList args{"-y", "-v", "error", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", QString("%1x%2").arg(kWidth).arg(kHeight),
                   "-r", QString::number(kRate), "-i", raw};
  args << c.ffmpegArgs << out;
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.start("ffmpeg", args);
  if (!p.waitForFinished(-1) || p.exitCode() != 0) return -1;
  return frames / (double(t.nsecsElapsed()) / 1e9);
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
  const int writeFrames = argc > 2 ? std::atoi(argv[2]) : 300;
  const QString onlyCodec = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
  if (argc > 4 && std::sscanf(argv[4], "%dx%d", &kWidth, &kHeight) != 2) {
    std::fprintf(stderr, "size: WIDTHxHEIGHT\n");
    return 2;
  }
  bench::TempHome home;
  XvfbServer xvfb(kWidth, kHeight);
  if (!xvfb.ok()) {
    std::fprintf(stderr, "no Xvfb\n");
    return 1;
  }
  const QByteArray display = xvfb.display().toLatin1();
  X11ScreenGrabber grabber(display);
  X11Screens screens(display);
  ScreenGrabber::SetCurrent(&grabber);
  Screens::SetCurrent(&screens);
  MessageBoxes::SetHandler([](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });

  std::printf("recording %d x %d at %d fps for %.0f s\n", kWidth, kHeight, kRate, seconds);
  std::shared_ptr<FrameSeries> kept;
  for (bool disk : {false, true}) {
    const Recording r = record(display, xvfb.pid(), disk, seconds);
    const double due = std::floor(r.seconds * kRate);
    std::printf("  %-6s frames %d of %.0f due (%.1f %%), %.2f cores, X server %.2f cores", disk ? "disk" : "memory",
                r.frames, due, 100.0 * r.frames / due, r.cores, r.serverCores);
    if (!disk) std::printf(", peak resident %.0f MB", r.peakKb / 1024.0);
    std::printf("\n");
    if (writeFrames > 0) {
      // What every codec's writing waits on before it encodes.
      const int n = std::min(writeFrames, r.frames);
      QElapsedTimer t;
      t.start();
      for (int i = 0; i < n; ++i) MovieManager::MovieCache->Frame(i);
      std::printf("         reading %d frames back: %.1f fps\n", n, n / (double(t.nsecsElapsed()) / 1e9));
    }
    if (!disk) {
      // The first frames, kept for the writing figures.
      kept = std::make_shared<FrameSeries>(false);
      for (int i = 0; i < std::min(writeFrames, r.frames); ++i) kept->AddFrame(MovieManager::MovieCache->Frame(i));
      kept->Finish();
    }
    MovieManager::EraseMovieFiles();
  }
  recordWithFfmpeg(display, xvfb.pid(), seconds, home.dir.filePath("x11grab.mkv"));
  std::fflush(stdout);
  if (writeFrames <= 0) return 0;

  const int frames = kept->NumberFrames;
  const QString raw = home.dir.filePath("frames.bgra");
  {
    QFile file(raw);
    file.open(QIODevice::WriteOnly);
    for (int i = 0; i < frames; ++i) {
      const QImage f = kept->Frame(i);
      file.write(reinterpret_cast<const char*>(f.constBits()), f.sizeInBytes());
    }
  }
  std::printf("writing %d frames of %d x %d\n", frames, kWidth, kHeight);
  const Codec codecs[] = {
      {MovieCompression::Codec::Animation, "qtrle", {"-c:v", "qtrle", "-pix_fmt", "rgb24"}},
      {MovieCompression::Codec::PNG, "png", {"-c:v", "png", "-pix_fmt", "rgb24"}},
      {MovieCompression::Codec::MotionJPEG, "mjpeg", {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-q:v", "10"}},
      {MovieCompression::Codec::H264, "h264", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "19"}},
  };
  MovieSettings settings;
  settings.Bounds = std::make_shared<Rect>(0, 0, kWidth, kHeight);
  settings.ScaleFactor = 1;
  settings.FinalFPS = kRate;
  // Rounds alternate ours and the command line, so a busy moment of the machine hits both; the
  // medians are compared.
  constexpr int kRounds = 3;
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  for (const Codec& c : codecs) {
    if (!onlyCodec.isEmpty() && onlyCodec != QLatin1String(c.name)) continue;
    MovieCompressionDialog::SetHandler([&](const MovieCompression&, int, int) {
      MovieCompression chosen;
      chosen.codec = c.codec;
      chosen.quality = 75;
      return std::optional<MovieCompression>(chosen);
    });
    std::vector<double> ours, theirs;
    bool ok = true;
    for (int round = 0; round < kRounds; ++round) {
      MovieExporter exporter(settings, kept);
      exporter.SelectSettings();
      QElapsedTimer t;
      t.start();
      ok = exporter.SaveMovieTo(home.dir.filePath(QString("ours-%1.mov").arg(c.name))) && ok;
      ours.push_back(frames / (double(t.nsecsElapsed()) / 1e9));
      theirs.push_back(ffmpegFps(raw, frames, c, home.dir.filePath(QString("cli-%1.mov").arg(c.name))));
    }
    const double a = median(ours), b = median(theirs);
    std::printf("  %-6s ours %6.1f fps, ffmpeg %6.1f fps, ratio %.2f (medians of %d)%s\n", c.name, a, b, a / b,
                kRounds, ok ? "" : " (write failed)");
  }
  MovieCompressionDialog::SetHandler({});
  Screens::SetCurrent(nullptr);
  ScreenGrabber::SetCurrent(nullptr);
  return 0;
}
