/*
 * Checks that each picture accessor loads its picture once, keeps it, and turns its mask into
 * alpha. The first test uses the pictures built into the program. The fixture tests install a
 * loader that serves images from a table and counts reads per name. With that loader the tests
 * show the retry and caching rules: a picture that is missing is tried again on each call. A mask
 * is read only once its picture loads, and a mask that is missing then is never applied later.
 */
#include "shell/ProjectPictures.h"

#include <QColor>
#include <QHash>

#include <gtest/gtest.h>

namespace {
using Accessor = QImage* (*)();

// Pairs each picture accessor with its mask accessor, so one loop can check every masked picture
// the same way.
struct MaskedPicture {
  const char* name;
  Accessor picture;
  Accessor mask;
};

const MaskedPicture kMasked[] = {
    {"clippad", ProjectPictures::clippad, ProjectPictures::clippadMask},
    {"cursor", ProjectPictures::cursor, ProjectPictures::cursormask},
    {"print", ProjectPictures::print, ProjectPictures::printmask},
    {"RightArrowToolbarImage", ProjectPictures::RightArrowToolbarImage, ProjectPictures::RightArrowToolbarImagemask},
    {"Signature", ProjectPictures::Signature, ProjectPictures::SignatureMask},
};

// Serves pictures from a table and counts every read, to see what is cached.
class FakePictures : public ::testing::Test {
protected:
  void SetUp() override {
    // Names not in the table give a default null QImage, which the accessors treat as a picture
    // that is missing.
    ProjectPictures::SetLoader([this](const QString& name) {
      ++reads[name];
      return available.value(name);
    });
  }
  // Clears the loader, because the lambda captures this fixture, which is destroyed after the
  // test.
  void TearDown() override { ProjectPictures::SetLoader({}); }

  // RGB32 has no alpha, so any transparency seen later can only come from the mask.
  static QImage solid(QColor color, int w = 4, int h = 4) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    return img;
  }

  QHash<QString, QImage> available;
  QHash<QString, int> reads;
};
}  // namespace

TEST(ProjectPictures, CompiledInPicturesLoadOnceWithTheirMasks) {
  QImage* cover = ProjectPictures::vellicor_cover();
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(cover->size(), QSize(145, 147));
  EXPECT_FALSE(cover->hasAlphaChannel());
  // The same pointer on the second call shows the picture is cached, not loaded again.
  EXPECT_EQ(ProjectPictures::vellicor_cover(), cover);

  for (const MaskedPicture& m : kMasked) {
    SCOPED_TRACE(m.name);
    QImage* picture = m.picture();
    const QImage* mask = m.mask();
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(m.picture(), picture);
    EXPECT_EQ(m.mask(), mask);
    ASSERT_EQ(picture->size(), mask->size());
    EXPECT_EQ(picture->format(), QImage::Format_ARGB32);
    // Black in the mask is opaque, white transparent, grey in between.
    int opaque = 0, clear = 0;
    for (int y = 0; y < picture->height(); ++y)
      for (int x = 0; x < picture->width(); ++x) {
        const int alpha = qAlpha(picture->pixel(x, y));
        // Alpha is the inverse of the mask's grey level. A white mask pixel (grey 255) gives alpha
        // 0, and grey 128 gives 127.
        ASSERT_EQ(alpha, 255 - qGray(mask->pixel(x, y))) << x << "," << y;
        opaque += alpha == 255;
        clear += alpha == 0;
      }
    // Requiring both opaque and clear pixels rules out a mask that is all one value.
    EXPECT_GT(opaque, 0);
    EXPECT_GT(clear, 0);
  }
  // The pointer's tip is its top-left pixel.
  EXPECT_EQ(qAlpha(ProjectPictures::cursor()->pixel(0, 0)), 255);
  EXPECT_EQ(qAlpha(ProjectPictures::cursor()->pixel(ProjectPictures::cursor()->width() - 1, 0)), 0);
}

TEST_F(FakePictures, AMissingPictureIsTriedAgainAndKeptOnceItLoads) {
  EXPECT_EQ(ProjectPictures::vellicor_cover(), nullptr);
  EXPECT_EQ(ProjectPictures::vellicor_cover(), nullptr);
  // Each failed call goes back to the loader, so two calls give two reads.
  EXPECT_EQ(reads["vellicor_cover"], 2);

  available["vellicor_cover"] = solid(Qt::red);
  QImage* cover = ProjectPictures::vellicor_cover();
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(ProjectPictures::vellicor_cover(), cover);
  // One more read loads the picture; the call after it is served from the cache, so the count
  // stops at 3.
  EXPECT_EQ(reads["vellicor_cover"], 3);
}

TEST_F(FakePictures, TheMaskIsDrawnOnlyWhenThePictureLoads) {
  // Left column black (opaque), the rest white (transparent).
  QImage mask = solid(Qt::white);
  for (int y = 0; y < 4; ++y) mask.setPixel(0, y, qRgb(0, 0, 0));
  available["print"] = solid(Qt::blue);
  available["printmask"] = mask;

  QImage* print = ProjectPictures::print();
  ASSERT_NE(print, nullptr);
  // Column 0 of the mask is black, so (0,2) is opaque; (3,2) lies under white, so it is clear; the
  // colour stays blue.
  EXPECT_EQ(qAlpha(print->pixel(0, 2)), 255);
  EXPECT_EQ(qAlpha(print->pixel(3, 2)), 0);
  EXPECT_EQ(QColor(print->pixel(0, 2)), QColor(Qt::blue));
  EXPECT_EQ(ProjectPictures::print(), print);
  EXPECT_EQ(reads["print"], 1);
  EXPECT_EQ(reads["printmask"], 1);
}

TEST_F(FakePictures, AMissingMaskLeavesThePictureOpaqueForTheRun) {
  available["cursor"] = solid(Qt::black);
  QImage* cursor = ProjectPictures::cursor();
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(qAlpha(cursor->pixel(2, 2)), 255);

  available["cursormask"] = solid(Qt::white);
  // The mask appears only after the picture is cached, so the same picture comes back, still
  // opaque, with no new read.
  EXPECT_EQ(ProjectPictures::cursor(), cursor);
  EXPECT_EQ(qAlpha(cursor->pixel(2, 2)), 255);
  EXPECT_EQ(reads["cursor"], 1);
}

TEST_F(FakePictures, AMissingPictureWithItsMaskPresentGivesNoPicture) {
  available["SignatureMask"] = solid(Qt::white);
  EXPECT_EQ(ProjectPictures::Signature(), nullptr);
  EXPECT_EQ(ProjectPictures::Signature(), nullptr);
  // The mask alone does not count as a picture; the missing picture is still tried again on each
  // call.
  EXPECT_EQ(reads["Signature"], 2);

  available["Signature"] = solid(Qt::green);
  ASSERT_NE(ProjectPictures::Signature(), nullptr);
  EXPECT_EQ(qAlpha(ProjectPictures::Signature()->pixel(1, 1)), 0);
}
