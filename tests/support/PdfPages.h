#pragma once
#include <QDir>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include "support/InkBox.h"

// A printed PDF read back by another reader (poppler's pdftoppm), one picture a page. At 72 dots
// an inch one pixel is one point. Empty when the file cannot be rendered or pdftoppm is missing.
inline QList<QImage> RenderPdfPages(const QString& pdf, int dotsPerInch = 72) {
  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  QTemporaryDir pages;
  if (pdftoppm.isEmpty() || !pages.isValid()) return {};
  QProcess render;
  render.start(pdftoppm, {"-r", QString::number(dotsPerInch), "-png", pdf, pages.filePath("page")});
  if (!render.waitForFinished(60000) || render.exitCode() != 0) return {};
  QList<QImage> result;
  for (const QString& name : QDir(pages.path()).entryList({"page*.png"}, QDir::Files, QDir::Name))
    result.append(QImage(pages.filePath(name)));
  return result;
}

inline bool HavePdfRenderer() { return !QStandardPaths::findExecutable("pdftoppm").isEmpty(); }

// Shots of each shape against the printable area of an A4 page (595 x 842 points) with half-inch
// margins, 523 x 770 points: the size each must print at, shrunk with its shape kept until it fits
// both ways and never enlarged.
struct PrintShape {
  const char* name;
  QSize picture;
  QSize printed;
};
inline const std::vector<PrintShape>& A4PrintShapes() {
  static const std::vector<PrintShape> shapes = {
      {"smaller both ways", {300, 200}, {300, 200}},
      {"wider only", {1046, 200}, {523, 100}},
      {"taller only", {150, 1540}, {75, 770}},
      {"as wide as the area, taller", {523, 1540}, {262, 770}},
      {"larger both ways", {2092, 770}, {523, 193}},
  };
  return shapes;
}
// The page setup those sizes are for.
inline const char* const kA4HalfInchMargins = "paper=A4;orientation=portrait;margins=36,36,36,36";

// A picture of one colour, so its printed ink box is the picture.
inline QImage SolidPicture(QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(qRgb(20, 40, 160));
  return picture;
}

// One page printed with that setup holds the shape at the printable area's top-left, at its size.
inline void ExpectPrintedOnA4(const QImage& page, const PrintShape& shape) {
  SCOPED_TRACE(shape.name);
  ASSERT_EQ(page.size(), QSize(595, 842));
  const QRect ink = InkBox(page);
  EXPECT_NEAR(ink.left(), 36, 1);
  EXPECT_NEAR(ink.top(), 36, 1);
  EXPECT_NEAR(ink.width(), shape.printed.width(), 2);
  EXPECT_NEAR(ink.height(), shape.printed.height(), 2);
}
