#pragma once
#include "support/XTestDriver.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

// Screens painted so that every pixel tells its place, the pictures cut from them compared, and a
// mouse drag slow enough for the program to see each step.
namespace PlacePictures {
// Each column has its own colour, and every third row has its own, so a cut-out one pixel off in
// either direction shows.
inline void paintPlaces(XTestDriver& input, int width, int height) {
  for (int x = 0; x < width; ++x) input.fillRoot(QRect(x, 0, 1, height), unsigned((x & 0xff) << 16 | (x >> 8) << 8));
  for (int y = 0; y < height; y += 3)
    input.fillRoot(QRect(0, y, width, 1), unsigned((0x80 + (y >> 8)) << 8 | (y & 0xff)));
}

// Equal pictures, or where they first differ.
inline ::testing::AssertionResult samePicture(const QImage& got, const QImage& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height() << ", want "
                                         << want.width() << "x" << want.height();
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x)
      if (got.pixel(x, y) != want.pixel(x, y))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                             << QString::number(got.pixel(x, y), 16).toStdString() << ", want "
                                             << QString::number(want.pixel(x, y), 16).toStdString();
  return ::testing::AssertionSuccess();
}

// A press at from, a drag in a few steps, and the release at to.
inline void drag(XTestDriver& input, QPoint from, QPoint to) {
  input.moveTo(from.x(), from.y());
  QThread::msleep(30);
  input.buttonDown();
  QThread::msleep(30);
  for (int step = 1; step <= 4; ++step) {
    const QPoint p = from + (to - from) * step / 4;
    input.moveTo(p.x(), p.y());
    QThread::msleep(30);
  }
  input.buttonUp();
  QThread::msleep(30);
}
}  // namespace PlacePictures
