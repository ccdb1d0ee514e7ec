#pragma once
#include "movie/FrameSeries.h"
#include "movie/MovieManager.h"
#include "movie/MovieSettings.h"
#include "shell/Rect.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Movies made by the ffmpeg command line from known frames: frame i is one colour with a white
// square in its top-left corner, so both the frame and its orientation can be checked.
namespace MovieFixtures {
inline QColor FrameColour(int i) { return QColor::fromHsv((i * 37) % 360, 200, 220); }

inline QImage FramePicture(int i, int width, int height) {
  QImage pic(width, height, QImage::Format_RGB32);
  pic.fill(FrameColour(i));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) pic.setPixelColor(x, y, Qt::white);
  return pic;
}

// Writes the frames and encodes them into folder/name with the codec at rate frames a second; the
// movie's path, or an empty text when ffmpeg failed (its output then goes to log).
inline QString MakeMovie(const QTemporaryDir& folder, const QString& name, const QString& codec,
                         const QStringList& extra, int frames, int width, int height, QString* log = nullptr,
                         int rate = 10) {
  const QString frameDir = folder.filePath(name + QStringLiteral("-frames"));
  QDir().mkpath(frameDir);
  for (int i = 0; i < frames; ++i)
    FramePicture(i, width, height).save(QStringLiteral("%1/f%2.png").arg(frameDir).arg(i, 3, 10, QChar('0')));
  const QString out = folder.filePath(name);
  QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                   QStringLiteral("-framerate"), QString::number(rate), QStringLiteral("-i"),
                   frameDir + QStringLiteral("/f%03d.png"), QStringLiteral("-c:v"), codec};
  args << extra << out;
  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
  ffmpeg.start(QStringLiteral("ffmpeg"), args);
  const bool ok = ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
  if (log) *log = QString::fromLocal8Bit(ffmpeg.readAll());
  return ok ? out : QString();
}

// A finished recording of such frames, left as the movie cache as the recording control leaves it;
// with disk, its frames are files in "Movie Cache".
inline std::shared_ptr<FrameSeries> RecordedFrames(int width, int height, int frames, bool disk = false) {
  auto series = std::make_shared<FrameSeries>(disk);
  for (int i = 0; i < frames; ++i) EXPECT_TRUE(series->AddFrame(FramePicture(i, width, height)));
  series->Finish();
  MovieManager::MovieCache = series;
  return series;
}

// The settings such a recording was made with: the whole frame, unscaled, ten frames a second.
inline MovieSettings RecordedSettings(int width, int height) {
  MovieSettings settings;
  settings.Bounds = std::make_shared<Rect>(0, 0, width, height);
  settings.ScaleFactor = 1;
  settings.FinalFPS = 10;
  return settings;
}

// True when every channel differs by at most tolerance.
inline bool Near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}
}  // namespace MovieFixtures
