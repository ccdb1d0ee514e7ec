#include "MovieCheck.h"
#include "MovieFixtures.h"

#include "platform/media/MovieDecoder.h"
#include "platform/media/MovieFile.h"

#include <QColor>
#include <QDir>
#include <QProcess>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Movies of every width down to one pixel, written by our writer or the ffmpeg command line and
// read back through our decoder: no memory is written out of bounds, and the colours survive to
// the last column.
namespace {
constexpr int kHeight = 16;
const int kWidths[] = {1, 2, 4, 8, 470, 471};

// Solid frames in saturated and light colours, then a frame whose halves differ, so the right
// edge shows its own colour and not its neighbour's or garbage.
const QColor kSolid[] = {QColor(255, 0, 0), QColor(255, 255, 255), QColor(30, 60, 200)};
const QColor kLeft(20, 160, 40);
const QColor kRight(240, 200, 20);

QImage frameAt(int i, int width) {
  QImage picture(width, kHeight, QImage::Format_RGB32);
  if (i < 3) {
    picture.fill(kSolid[i]);
    return picture;
  }
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < width; ++x) picture.setPixelColor(x, y, x < width / 2 ? kLeft : kRight);
  return picture;
}

// The halves frame needs room for its edge to blur without reaching the columns checked.
int frameCount(int width) { return width >= 8 ? 4 : 3; }

// Whether the pixel at x in frame i is far enough from a colour edge to keep its colour under
// a lossy codec's chroma subsampling.
bool checked(int i, int x, int width) { return i < 3 || std::abs(x - width / 2) > 2; }

std::string colourText(const QColor& c) {
  return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

QList<QImage> framesFor(int width) {
  QList<QImage> frames;
  for (int i = 0; i < frameCount(width); ++i) frames.append(frameAt(i, width));
  return frames;
}

// Reads every frame of the movie through our decoder and compares each pixel with the expected one.
void expectFrames(const QString& path, int width, const QList<QImage>& expectedFrames, int tolerance,
                  const std::string& what) {
  const int frames = int(expectedFrames.size());
  QString error;
  auto movie = MovieDecoder::Open(path, &error);
  ASSERT_TRUE(movie) << what << ": " << error.toStdString();
  EXPECT_EQ(movie->BaseMovieWidth(), width) << what;
  EXPECT_EQ(movie->BaseMovieHeight(), kHeight) << what;
  QImage picture;
  int32_t index = -1;
  int read = 0;
  while (movie->ReadFrame(picture, index)) {
    ++read;
    ASSERT_LT(index, frames) << what;
    ASSERT_EQ(picture.size(), QSize(width, kHeight)) << what;
    const QImage& expected = expectedFrames[index];
    int wrong = 0;
    for (int y = 0; y < kHeight && wrong < 3; ++y)
      for (int x = 0; x < width && wrong < 3; ++x) {
        if (!checked(index, x, width)) continue;
        const QColor got = picture.pixelColor(x, y);
        const QColor want = expected.pixelColor(x, y);
        if (!MovieFixtures::Near(got, want, tolerance)) {
          ++wrong;
          ADD_FAILURE() << what << " frame " << index << " pixel " << x << "," << y << " is " << colourText(got)
                        << ", written " << colourText(want);
        }
      }
  }
  EXPECT_EQ(read, frames) << what;
}

struct CodecCase {
  MovieCompression::Codec codec;
  int tolerance;  // lossy codecs change colours a little
};

const CodecCase kCodecs[] = {
    {MovieCompression::Codec::Animation, 0},
    {MovieCompression::Codec::PNG, 0},
    {MovieCompression::Codec::MotionJPEG, 12},
    {MovieCompression::Codec::H264, 12},
};

TEST(MovieWidthTest, EveryCodecKeepsItsColoursAtEveryWidth) {
  // Each codec the compression dialog offers is in the table.
  ASSERT_EQ(MovieCompression::All().size(), int(std::size(kCodecs)));
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const CodecCase& c : kCodecs) {
    for (int width : kWidths) {
      const std::string what = MovieCompression::Name(c.codec).toStdString() + " at width " + std::to_string(width);
      if (!MovieCompression::Available(c.codec, width, kHeight)) {
        // Only H.264's even sides may rule a width out.
        EXPECT_TRUE(c.codec == MovieCompression::Codec::H264 && width % 2 == 1) << what;
        continue;
      }
      const QString path = folder.filePath(QStringLiteral("w%1-%2.mov").arg(width).arg(int(c.codec)));
      MovieFile movie;
      ASSERT_TRUE(movie.Create(path)) << what;
      ASSERT_TRUE(movie.NewVideoTrack(width, kHeight, 10)) << what;
      MovieCompression compression;
      compression.codec = c.codec;
      compression.quality = 90;
      movie.SetCompression(compression);
      const QList<QImage> frames = framesFor(width);
      for (const QImage& frame : frames) ASSERT_TRUE(movie.AppendPicture(frame)) << what;
      ASSERT_TRUE(movie.Finish()) << what << ": " << movie.Error().toStdString();
      expectFrames(path, width, frames, c.tolerance, what);
    }
  }
}

// Files from another writer, in the layouts it picks, look as the ffmpeg command line decodes them
// (its conversion does not keep an odd width's last column, so the file is the measure here).
TEST(MovieWidthTest, MoviesFromTheFfmpegCommandLineKeepTheirColoursAtEveryWidth) {
  struct FfmpegCase {
    const char* codec;
    QStringList extra;
    int tolerance;
    bool evenOnly;
  };
  const FfmpegCase cases[] = {
      {"mjpeg", {"-q:v", "2", "-pix_fmt", "yuvj420p"}, 6, false},
      {"libx264", {"-crf", "10", "-pix_fmt", "yuv420p"}, 6, true},
      {"libx264", {"-crf", "10", "-pix_fmt", "yuv444p"}, 6, false},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const FfmpegCase& c : cases) {
    for (int width : kWidths) {
      if (c.evenOnly && width % 2) continue;
      const std::string what =
          std::string(c.codec) + " " + c.extra.join(' ').toStdString() + " at width " + std::to_string(width);
      const QString name = QStringLiteral("ff-%1-%2-%3.mov").arg(c.codec).arg(width).arg(c.extra.join('_'));
      const QString frameDir = folder.filePath(name + QStringLiteral("-frames"));
      ASSERT_TRUE(QDir().mkpath(frameDir));
      for (int i = 0; i < frameCount(width); ++i)
        ASSERT_TRUE(frameAt(i, width).save(QStringLiteral("%1/f%2.png").arg(frameDir).arg(i)));
      QStringList args{"-v", "error", "-y", "-framerate", "10", "-i", frameDir + "/f%d.png", "-c:v", c.codec};
      args << c.extra << folder.filePath(name);
      QProcess ffmpeg;
      ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
      ffmpeg.start(QStringLiteral("ffmpeg"), args);
      ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
          << what << ": " << ffmpeg.readAll().toStdString();
      const QList<QImage> decoded = MovieCheck::decode(folder.filePath(name), width, kHeight);
      ASSERT_EQ(decoded.size(), frameCount(width)) << what;
      expectFrames(folder.filePath(name), width, decoded, c.tolerance, what);
    }
  }
}
}  // namespace
