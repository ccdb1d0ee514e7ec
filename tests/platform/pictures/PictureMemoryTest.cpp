#include "platform/pictures/PictureMemory.h"

#include <gtest/gtest.h>

// Memory of a picture that went serves the next one of its size; a picture still held never
// shares its memory with another.
TEST(PictureMemory, ReusesOnlyWhatWasGivenBack) {
  const QSize screen(1920, 1080);
  QImage first = PictureMemory::NewPicture(screen, QImage::Format_RGB32);
  ASSERT_FALSE(first.isNull());
  const uchar* firstBits = first.constBits();
  first = QImage();
  QImage second = PictureMemory::NewPicture(screen, QImage::Format_RGB32);
  EXPECT_EQ(second.constBits(), firstBits);
  QImage third = PictureMemory::NewPicture(screen, QImage::Format_RGB32);
  EXPECT_NE(third.constBits(), second.constBits());
  second.fill(Qt::red);
  third.fill(Qt::blue);
  EXPECT_EQ(second.pixel(1919, 1079), qRgb(255, 0, 0));
  EXPECT_EQ(third.pixel(0, 0), qRgb(0, 0, 255));

  // Another size gets memory of its own, of the right size.
  second = QImage();
  QImage larger = PictureMemory::NewPicture(QSize(3840, 2160), QImage::Format_RGB32);
  ASSERT_FALSE(larger.isNull());
  larger.fill(Qt::green);
  EXPECT_EQ(larger.pixel(3839, 2159), qRgb(0, 255, 0));
  EXPECT_EQ(third.pixel(1919, 1079), qRgb(0, 0, 255));
}
