#include "support/FileSizeLimit.h"

#include "platform/media/MovieFile.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {
// Noise does not compress, so every frame's packet is large enough to reach the disk at once.
QImage noise(int width, int height, quint32 seed) {
  QImage picture(width, height, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
  }
  return picture;
}

// The encoder works on its own thread, so a write that fails there (the disk fills up part-way)
// must still reach the caller: at a later frame or at Finish, never as a finished movie.
TEST(MovieFileTest, ADiskFullPartWayFailsTheMovieInsteadOfFinishingIt) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (MovieCompression::Codec codec : {MovieCompression::Codec::Animation, MovieCompression::Codec::PNG}) {
    const std::string name = MovieCompression::Name(codec).toStdString();
    FileSizeLimit limit(1 << 20);
    MovieFile movie;
    ASSERT_TRUE(movie.Create(folder.filePath("full.mov")));
    ASSERT_TRUE(movie.NewVideoTrack(320, 240, 10));
    MovieCompression compression;
    compression.codec = codec;
    movie.SetCompression(compression);
    int failedAt = -1;
    for (int i = 0; i < 60 && failedAt < 0; ++i)
      if (!movie.AppendPicture(noise(320, 240, quint32(i)))) failedAt = i;
    // Some frames fit before the limit: the failure comes from the encoder's writes.
    EXPECT_GT(failedAt, 0) << name;
    EXPECT_FALSE(movie.Finish()) << name;
    EXPECT_TRUE(movie.Error().contains("could not be written")) << name << movie.Error().toStdString();
    EXPECT_FALSE(movie.AppendPicture(noise(320, 240, 99))) << name;
  }
}
}  // namespace
