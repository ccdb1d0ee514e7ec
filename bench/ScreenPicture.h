#pragma once
// Shared by the shot-store benchmarks: a 1920 x 1080 picture that looks like a desktop (a title
// bar, lines of text and a photo), a temporary home for the program's folders, and timing helpers.
#include "platform/Clock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace bench {
inline QImage ScreenPicture(quint32 seed = 42) {
  QImage img(1920, 1080, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.fillRect(0, 0, 1920, 28, QColor(230, 230, 230));
  p.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  p.setPen(Qt::black);
  QRandomGenerator rng(seed);
  for (int y = 44; y < 1060; y += 16) {
    QString line;
    for (int i = 0; i < 90; ++i) line += rng.bounded(6) == 0 ? QChar(' ') : QChar('a' + int(rng.bounded(26)));
    p.drawText(10, y, line);
  }
  // A photo: smooth shapes with sensor noise, the hard part for a compressor.
  QImage photo(900, 700, QImage::Format_RGB32);
  for (int y = 0; y < 700; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
    for (int x = 0; x < 900; ++x) {
      const double v = 128 + 60 * std::sin(x * 0.013 + y * 0.007) + 40 * std::sin(x * 0.041) * std::cos(y * 0.029);
      const int n = int(rng.bounded(9)) - 4;
      auto c = [n](double a) { return std::clamp(int(a) + n, 0, 255); };
      line[x] = qRgb(c(v), c(v * 0.8 + 30), c(255 - v));
    }
  }
  p.drawImage(960, 200, photo);
  return img;
}

// Points the XDG folders into a temporary directory, so the store works in its own support folder.
struct TempHome {
  QTemporaryDir dir;
  TempHome() {
    QDir().mkpath(dir.path() + "/data");
    QDir().mkpath(dir.path() + "/config");
    qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (dir.path() + "/cache").toUtf8());
  }
  QString cacheFolder() const { return dir.path() + "/data/Vellicor/Image Cache"; }
};

// Every shot gets a second of its own, as shots taken by hand do; a real second holds only 100 names.
class CountingClock : public Clock {
public:
  mutable int64_t next = 3500000000;
  int64_t Seconds() const override { return next++; }
};

// What the offscreen benchmarks share: a QApplication, temporary folders and the counting clock.
struct OffscreenRun {
  static int& argcOf(int& argc) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
  }
  OffscreenRun(int& argc, char** argv) : app(argcOf(argc), argv) { Clock::SetCurrent(&clock); }
  ~OffscreenRun() { Clock::SetCurrent(nullptr); }
  QApplication app;
  TempHome home;
  CountingClock clock;
};

// One image-cache index entry: a shot record of the capture seconds and the picture file, with no
// cursor mark and no watermark, each element length-prefixed as the index stores them.
inline QByteArray IndexEntry(qint64 seconds, const QString& path) {
  const auto element = [](const QByteArray& text) {
    return QByteArray(1, char(text.size() >> 8)) + QByteArray(1, char(text.size() & 0xFF)) + text;
  };
  return element(element(QByteArray::number(seconds)) + element("100") + element("200") + element("False") +
                 element(QFile::encodeName(path)) + element("False") + element("0") + element("<date>, <time>"));
}

inline double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The machine's load average over the last minute; -1 when it cannot be read.
inline double LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Resident memory of a process (this one by default) in MB, from /proc: now ("VmRSS:") or at its
// peak ("VmHWM:").
inline double ResidentMb(const char* which = "VmRSS:", const std::string& pid = "self") {
  std::ifstream status("/proc/" + pid + "/status");
  std::string key;
  while (status >> key) {
    if (key == which) {
      double kb = 0;
      status >> kb;
      return kb / 1024;
    }
  }
  return 0;
}
}  // namespace bench
