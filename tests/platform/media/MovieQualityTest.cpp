#include "platform/media/MovieFile.h"
#include "support/ImageDifference.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>


// The quality of the lossy movie codecs runs the right way: more quality gives a bigger file whose
// frames, decoded by the ffmpeg program, lie closer to what was recorded.
namespace {
// Soft gradients with fine text-like detail, as a screen holds.
QImage screenLike(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool ink = ((x / 3) % 4 == 0 && (y / 5) % 3 == 0) || ((x * 7 + y * 3) % 29 == 0);
      picture.setPixel(x, y, ink ? qRgb(20, 20, 30) : qRgb(x * 255 / width, 120 + y * 100 / height, 200 - x / 4));
    }
  return picture;
}

// The first frame as the ffmpeg program decodes it; null when it cannot.
QImage firstFrame(const QString& movie) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), movie,
                                          QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                                          QStringLiteral("image2pipe"), QStringLiteral("-vcodec"), QStringLiteral("png"),
                                          QStringLiteral("-")});
  if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0) {
    ADD_FAILURE() << "ffmpeg failed: " << ffmpeg.readAllStandardError().toStdString();
    return {};
  }
  return QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

struct QualityCase {
  MovieCompression::Codec codec;
  const char* name;
};

void PrintTo(const QualityCase& c, std::ostream* out) { *out << c.name; }

class MovieQuality : public ::testing::TestWithParam<QualityCase> {};

TEST_P(MovieQuality, MoreQualityGivesABiggerFileCloserToTheScreen) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QImage screen = screenLike(320, 240);
  struct Result {
    int quality;
    qint64 bytes;
    double error;
  };
  std::vector<Result> results;
  for (int quality : {5, 50, 100}) {
    const QString path = folder.filePath(QStringLiteral("q%1.mov").arg(quality));
    MovieFile movie;
    ASSERT_TRUE(movie.Create(path));
    ASSERT_TRUE(movie.NewVideoTrack(screen.width(), screen.height(), 10));
    MovieCompression compression;
    compression.codec = GetParam().codec;
    compression.quality = quality;
    movie.SetCompression(compression);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(movie.AppendPicture(screen)) << movie.Error().toStdString();
    ASSERT_TRUE(movie.Finish()) << movie.Error().toStdString();
    const QImage back = firstFrame(path);
    ASSERT_EQ(back.size(), screen.size());
    results.push_back({quality, QFileInfo(path).size(), MeanChannelDifference(back, screen)});
  }
  for (size_t i = 1; i < results.size(); ++i) {
    EXPECT_GT(results[i].bytes, results[i - 1].bytes) << "quality " << results[i].quality;
    EXPECT_LT(results[i].error, results[i - 1].error) << "quality " << results[i].quality;
  }
  // The best quality is close to the screen (colour is kept at half resolution); the least is visibly off.
  EXPECT_LT(results.back().error, 8.0);
  EXPECT_GT(results.front().error, results.back().error * 2);
}

INSTANTIATE_TEST_SUITE_P(LossyCodecs, MovieQuality,
                         ::testing::Values(QualityCase{MovieCompression::Codec::MotionJPEG, "MotionJPEG"},
                                           QualityCase{MovieCompression::Codec::H264, "H264"}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
