// Draws Vellicor's own pictures: the About cover, the desktop icon, four toolbar icons, the mouse
// pointer, and the two themes "Triangles" and "Ice" with their "themedata.txt". Every picture
// with a mask is drawn once with transparency; the picture file gets its colours and the mask
// file its shape (black opaque, white see-through).
//
// Usage: generate_artwork <resources folder>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {
// Set once in main from the command line before anything is drawn; every path written by save and
// writeThemeData is relative to it.
QString outRoot;

// Creates any missing parent folders, then writes a PNG. A failure goes to stderr and a success to
// stdout with the picture's size; the result is returned to the caller.
bool save(const QImage& image, const QString& relativePath) {
  const QString path = outRoot + "/" + relativePath;
  QDir().mkpath(QFileInfo(path).path());
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("wrote %s (%dx%d)\n", qPrintable(relativePath), image.width(), image.height());
  return true;
}

// Unpainted pixels keep alpha 0, which saveMasked later turns into the background colour and a
// white mask pixel.
QImage canvas(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Splits a transparent drawing into an opaque picture and its grey mask. Fully transparent
// pixels take the background colour so the picture still looks tidy without its mask.
void saveMasked(const QImage& drawing, QColor background, const QString& picturePath, const QString& maskPath) {
  // Converting to straight ARGB makes qRed and the other channel readers return unscaled colour;
  // in premultiplied form, half-transparent white would read as grey 127.
  const QImage argb = drawing.convertToFormat(QImage::Format_ARGB32);
  QImage picture(argb.size(), QImage::Format_RGB32);
  QImage mask(argb.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    auto* dst = reinterpret_cast<QRgb*>(picture.scanLine(y));
    uchar* m = mask.scanLine(y);
    for (int x = 0; x < argb.width(); ++x) {
      const int a = qAlpha(src[x]);
      // Partly transparent pixels keep their own colour; only pixels with alpha 0 exactly take the
      // background.
      dst[x] = a == 0 ? background.rgb() : qRgb(qRed(src[x]), qGreen(src[x]), qBlue(src[x]));
      // The mask is inverted alpha: fully opaque 255 becomes 0 (black), fully transparent becomes
      // 255 (white), and alpha 128 becomes 127.
      m[x] = uchar(255 - a);
    }
  }
  save(picture, picturePath);
  save(mask, maskPath);
}

// Bold by default. Hinting is turned off so that glyph outlines are not fitted to the pixel grid.
QFont font(int pixelSize, bool bold = true) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

// ---------------------------------------------------------------------------------------------
// The lens with the capture-frame corners around it, centred on c, in the cover's units.
void drawLensAndFrame(QPainter& p, const QPointF& c) {
  // Lens barrel.
  QRadialGradient ring(c, 44, QPointF(c.x() - 14, c.y() - 16));
  // The gradient's radius of 44 exceeds the barrel's radius of 40, so the darkest stop is never
  // reached inside the barrel; the focal point shifted up and left places the highlight there.
  ring.setColorAt(0, QColor(0xf4, 0xf6, 0xfa));
  ring.setColorAt(0.7, QColor(0xa9, 0xb3, 0xc4));
  ring.setColorAt(1, QColor(0x5b, 0x64, 0x78));
  p.setBrush(ring);
  p.setPen(QPen(QColor(0x14, 0x16, 0x2a), 1.5));
  p.drawEllipse(c, 40, 40);
  // Glass.
  QRadialGradient glass(c, 31, QPointF(c.x() - 8, c.y() - 10));
  glass.setColorAt(0, QColor(0x3a, 0x6e, 0xc8));
  glass.setColorAt(0.6, QColor(0x17, 0x26, 0x5c));
  glass.setColorAt(1, QColor(0x08, 0x0c, 0x20));
  p.setBrush(glass);
  p.setPen(QPen(QColor(0x10, 0x12, 0x22), 2));
  // The glass, at radius 31, leaves a ring of the barrel about 9 units wide around it.
  p.drawEllipse(c, 31, 31);
  // Iris blades around a hexagonal opening.
  p.setPen(QPen(QColor(0x9c, 0xb8, 0xf0, 150), 1.4));
  // Each blade runs from a point at radius 30 to a point at radius 11 turned 1.9 radians further
  // on. The six inner ends, 60 degrees apart, form the hexagonal opening that is filled below.
  QPolygonF opening;
  for (int i = 0; i < 6; ++i) {
    const qreal a = qDegreesToRadians(i * 60.0 + 15);
    const QPointF outer = c + QPointF(qCos(a), qSin(a)) * 30;
    const QPointF inner = c + QPointF(qCos(a + 1.9), qSin(a + 1.9)) * 11;
    p.drawLine(outer, inner);
    opening << c + QPointF(qCos(a + 1.9), qSin(a + 1.9)) * 11;
  }
  QRadialGradient pupil(c, 12);
  pupil.setColorAt(0, QColor(0x6f, 0xe3, 0xf0));
  pupil.setColorAt(1, QColor(0x1a, 0x6b, 0xa8));
  p.setBrush(pupil);
  p.setPen(Qt::NoPen);
  p.drawPolygon(opening);
  // Glint.
  p.setBrush(QColor(255, 255, 255, 170));
  p.drawEllipse(QPointF(c.x() - 12, c.y() - 13), 6, 4);
  p.setBrush(QColor(255, 255, 255, 90));
  p.drawEllipse(QPointF(c.x() + 13, c.y() + 12), 3, 2);

  // Capture-frame corners around the lens.
  p.setPen(QPen(QColor(0xff, 0xd4, 0x5a), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The frame is 110 by 100 and centred on c, so it encloses the lens of radius 40 with room to
  // spare. Each corner has two arms k = 16 units long.
  const QRectF f(c.x() - 55, c.y() - 50, 110, 100);
  const qreal k = 16;
  // Draws the two arms of one corner as a single polyline so the round join meets at b.
  auto corner = [&](QPointF a, QPointF b, QPointF d) {
    QPolygonF line;
    line << a << b << d;
    p.drawPolyline(line);
  };
  corner(f.topLeft() + QPointF(0, k), f.topLeft(), f.topLeft() + QPointF(k, 0));
  corner(f.topRight() - QPointF(k, 0), f.topRight(), f.topRight() + QPointF(0, k));
  corner(f.bottomLeft() - QPointF(0, k), f.bottomLeft(), f.bottomLeft() + QPointF(k, 0));
  corner(f.bottomRight() - QPointF(k, 0), f.bottomRight(), f.bottomRight() - QPointF(0, k));
}

// About cover: a lens behind a capture frame, with the program's name.

void drawCover() {
  // Opaque RGB32 with no mask; the gradient below fills every pixel.
  QImage img(145, 147, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(0, 0, 145, 147);
  bg.setColorAt(0, QColor(0x24, 0x1f, 0x55));
  bg.setColorAt(1, QColor(0x0e, 0x6a, 0x7a));
  p.fillRect(img.rect(), bg);

  // A faint triangle pattern gives the background some depth.
  p.setPen(Qt::NoPen);
  // Nine overlapping triangles 40 wide, starting at x = -10 and stepping by 18; the last one, at x
  // = 134, runs past the right edge and is cut off there. Apex heights cycle 100, 108, 116 and
  // alpha cycles 10, 15, 20, 25.
  for (int i = 0; i < 9; ++i) {
    QPolygonF tri;
    const qreal x = i * 18.0 - 10;
    tri << QPointF(x, 147) << QPointF(x + 40, 147) << QPointF(x + 20, 100 + (i % 3) * 8);
    p.setBrush(QColor(255, 255, 255, 10 + (i % 4) * 5));
    p.drawPolygon(tri);
  }

  // x = 72.5 is half of 145, which centres the lens. The frame then spans y 10 to 110, leaving
  // room for the name at 117 to 143.
  drawLensAndFrame(p, QPointF(72.5, 60));

  p.setFont(font(19));
  // The shadow is drawn first, one pixel to the right and down, so that the white text painted
  // next covers it.
  p.setPen(QColor(0, 0, 0, 110));
  p.drawText(QRectF(1, 118, 145, 26), Qt::AlignCenter, QStringLiteral("Vellicor"));
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 117, 145, 26), Qt::AlignCenter, QStringLiteral("Vellicor"));
  p.end();
  save(img, "pictures/vellicor_cover.png");
}

// The desktop icon at the usual hicolor sizes: the cover's lens and frame on a rounded square,
// drawn at each size rather than scaled down.
void drawAppIcons() {
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing is done in 128-unit design space scaled to each size; 16 pixels uses a factor of
    // 0.125. Each size is painted fresh rather than shrunk from a larger picture.
    p.scale(size / 128.0, size / 128.0);
    QLinearGradient bg(0, 0, 128, 128);
    bg.setColorAt(0, QColor(0x24, 0x1f, 0x55));
    bg.setColorAt(1, QColor(0x0e, 0x6a, 0x7a));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    // A 2-unit transparent margin surrounds the square. These icons keep their alpha in the PNG
    // itself instead of using a separate mask file.
    p.drawRoundedRect(QRectF(2, 2, 124, 124), 22, 22);
    // At the centre (64, 64) the frame spans 9 to 119 across and 14 to 114 down, which is inside
    // the rounded square.
    drawLensAndFrame(p, QPointF(64, 64));
    p.end();
    save(img, QStringLiteral("icons/hicolor/%1x%1/apps/vellicor.png").arg(size));
  }
}

// ---------------------------------------------------------------------------------------------
// Toolbar icons, 32 x 32.

void drawClipboard(QPainter& p) {
  QLinearGradient board(0, 4, 0, 31);
  board.setColorAt(0, QColor(0xc0, 0x82, 0x4a));
  board.setColorAt(1, QColor(0x7a, 0x48, 0x1e));
  p.setBrush(board);
  p.setPen(QPen(QColor(0x4a, 0x2a, 0x10), 1));
  // The .5 offsets put 1-pixel strokes on pixel centres so that the edges come out crisp.
  p.drawRoundedRect(QRectF(5.5, 4.5, 21, 26), 2.5, 2.5);
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(0x9a, 0x9a, 0x9a), 1));
  p.drawRect(QRectF(8.5, 8.5, 15, 19));
  p.setPen(QPen(QColor(0x6a, 0x8f, 0xc8), 1.2));
  for (int i = 0; i < 4; ++i) p.drawLine(QPointF(11, 13.5 + i * 3.5), QPointF(i == 3 ? 17 : 21, 13.5 + i * 3.5));
  QLinearGradient clip(0, 1, 0, 9);
  clip.setColorAt(0, QColor(0xee, 0xf0, 0xf4));
  clip.setColorAt(1, QColor(0x88, 0x8e, 0x9a));
  p.setBrush(clip);
  p.setPen(QPen(QColor(0x40, 0x44, 0x4c), 1));
  p.drawRoundedRect(QRectF(10.5, 1.5, 11, 8), 2, 2);
  p.setBrush(QColor(0x40, 0x44, 0x4c));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(16, 4.5), 1.6, 1.6);
}

void drawPrinter(QPainter& p) {
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
  // The sheet is drawn before the body so the body covers its lower part; the output sheet is
  // drawn after the body so it lies in front.
  p.drawRect(QRectF(8.5, 2.5, 15, 12));
  QLinearGradient body(0, 11, 0, 26);
  body.setColorAt(0, QColor(0xd8, 0xdc, 0xe4));
  body.setColorAt(1, QColor(0x7c, 0x84, 0x94));
  p.setBrush(body);
  p.setPen(QPen(QColor(0x34, 0x38, 0x44), 1));
  p.drawRoundedRect(QRectF(2.5, 11.5, 27, 13), 3, 3);
  p.setPen(QPen(QColor(0x24, 0x26, 0x2e), 2));
  p.drawLine(QPointF(7, 21), QPointF(25, 21));
  p.setBrush(QColor(0x3c, 0xd0, 0x5a));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(25, 15.5), 1.5, 1.5);
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
  p.drawRect(QRectF(7.5, 20.5, 17, 10));
  p.setPen(QPen(QColor(0x5a, 0x7e, 0xc0), 1));
  for (int i = 0; i < 3; ++i) p.drawLine(QPointF(10, 23.5 + i * 2.5), QPointF(i == 2 ? 17 : 22, 23.5 + i * 2.5));
}

void drawSaveArrow(QPainter& p) {
  QPolygonF arrow;
  // The shaft spans y 11.5 to 20.5 and the head spans y 4.5 to 27.5; both are centred on the tip's
  // y of 16.
  arrow << QPointF(3.5, 11.5) << QPointF(15.5, 11.5) << QPointF(15.5, 4.5) << QPointF(28.5, 16)
        << QPointF(15.5, 27.5) << QPointF(15.5, 20.5) << QPointF(3.5, 20.5);
  QLinearGradient g(0, 4, 0, 28);
  g.setColorAt(0, QColor(0x6c, 0xc2, 0xff));
  g.setColorAt(1, QColor(0x12, 0x58, 0xc4));
  p.setBrush(g);
  p.setPen(QPen(QColor(0x0a, 0x2e, 0x6e), 1.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawPolygon(arrow);
  // Two thin translucent white lines along the top edges act as highlights.
  p.setPen(QPen(QColor(255, 255, 255, 150), 1));
  p.drawLine(QPointF(5, 13), QPointF(16.5, 13));
  p.drawLine(QPointF(17, 7.5), QPointF(25.5, 15.5));
}

void drawSignature(QPainter& p) {
  p.setBrush(QColor(0xfb, 0xf6, 0xe4));
  p.setPen(QPen(QColor(0x8a, 0x7a, 0x50), 1));
  p.drawRoundedRect(QRectF(1.5, 7.5, 26, 20), 2, 2);
  p.setPen(QPen(QColor(0xb0, 0xa8, 0x90), 1));
  p.drawLine(QPointF(4, 23.5), QPointF(25, 23.5));
  // Five cubic segments that run from x = 4.5 to x = 23 across the card.
  QPainterPath sig(QPointF(4.5, 20));
  sig.cubicTo(6, 12, 8, 12, 8.5, 19);
  sig.cubicTo(9, 23, 11, 14, 12.5, 15);
  sig.cubicTo(14, 16, 13, 21, 15.5, 19);
  sig.cubicTo(17, 17, 18, 17, 19, 19.5);
  sig.cubicTo(20, 21, 21.5, 18, 23, 18);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0x1a, 0x3c, 0x9a), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(sig);
  // A pen lying across the card's corner, its nib at the end of the signature.
  p.save();
  p.translate(23.5, 17.5);
  p.rotate(-50);
  QLinearGradient body(0, -2.5, 0, 2.5);
  body.setColorAt(0, QColor(0xff, 0xd8, 0x4a));
  body.setColorAt(1, QColor(0xd0, 0x8a, 0x10));
  p.setBrush(body);
  p.setPen(QPen(QColor(0x5a, 0x3a, 0x08), 0.9));
  p.drawRoundedRect(QRectF(4, -2.5, 14, 5), 1.2, 1.2);
  QPolygonF nib;
  nib << QPointF(0, 0) << QPointF(4.5, -2.5) << QPointF(4.5, 2.5);
  p.setBrush(QColor(0x30, 0x30, 0x36));
  p.drawPolygon(nib);
  p.restore();
}

// The callback paints in pixel units on a transparent 32 by 32 canvas, and transparent pixels
// become white in the picture file.
void drawIcon(const QString& name, const QString& maskName, const std::function<void(QPainter&)>& draw) {
  QImage img = canvas(32, 32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  p.end();
  saveMasked(img, Qt::white, "pictures/" + name + ".png", "pictures/" + maskName + ".png");
}

// ---------------------------------------------------------------------------------------------
// Mouse pointer, drawn pixel by pixel: its tip is pixel (0, 0). 'X' black, '.' white rim.

void drawCursor() {
  // Each row is read up to its terminator. 'X' becomes black, '.' becomes white, and any other
  // character stays transparent, which means white in the picture and see-through in the mask. The
  // longest rows are 11 characters, within the width of 16.
  static const char* const rows[] = {
      ".",           "..",          ".X.",         ".XX.",        ".XXX.",      ".XXXX.",    ".XXXXX.",
      ".XXXXXX.",    ".XXXXXXX.",   ".XXXXXXXX.",  ".XXXXXXXXX.", ".XXXXXX....", ".XXX.XX.",  ".XX..XX.",
      ".X.  .XX.",   "..   .XX.",   ".     .XX.",  "      .XX.",  "       ..",
  };
  // The row count comes from the array itself, so rows can be added without other changes as long
  // as there are no more than 24.
  const int h = int(sizeof rows / sizeof rows[0]);
  QImage img = canvas(16, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; rows[y][x]; ++x) {
      if (rows[y][x] == 'X') img.setPixel(x, y, qRgba(0, 0, 0, 255));
      else if (rows[y][x] == '.') img.setPixel(x, y, qRgba(255, 255, 255, 255));
    }
  saveMasked(img, Qt::white, "pictures/cursor.png", "pictures/cursormask.png");
}

// ---------------------------------------------------------------------------------------------
// Themes: a 500 x 215 face with nine labelled areas.

struct Area {
  // The key written into themedata.txt and the text drawn on the tile share one entry, so the face
  // and the file always agree.
  const char* attribute;
  const char* label;
  QRect rect;
};

// The tools window's nine areas; the same numbers go into "themedata.txt".
const Area kAreas[] = {
    {"ButtonRegion", "Region", QRect(20, 14, 140, 114)},
    {"ButtonScreen", "Screen", QRect(180, 14, 140, 114)},
    {"ButtonMovie", "Movie", QRect(340, 14, 140, 114)},
    {"ButtonAbout", "About", QRect(20, 145, 140, 20)},
    {"ButtonPreview", "Browser", QRect(180, 145, 140, 20)},
    {"ButtonObjects", "Objects", QRect(340, 145, 140, 20)},
    {"ButtonClose", "Close", QRect(20, 183, 140, 20)},
    {"ButtonPreferences", "Preferences", QRect(180, 183, 140, 20)},
    {"ButtonQuit", "Quit", QRect(340, 183, 140, 20)},
};
// Used for the canvas, the WindowPosition line, and the gradients, so the face and its
// themedata.txt keep the same size.
constexpr int kThemeWidth = 500;
constexpr int kThemeHeight = 215;

struct Style {
  QColor ink;        // icon strokes and labels
  QColor tileFill;
  QColor tileEdge;
  QColor shadow;     // text shadow; transparent for none
  QColor quitFill;
};

// The big tiles' icons, drawn in a 60 x 50 box centred at c.
void iconRegion(QPainter& p, QPointF c, const Style& s) {
  // Qt measures dash patterns in pen widths: with a width of 2.5, the pattern {3, 2} gives dashes
  // of 7.5 pixels and gaps of 5 pixels.
  QPen dash(s.ink, 2.5, Qt::DashLine, Qt::FlatCap);
  dash.setDashPattern({3, 2});
  p.setPen(dash);
  p.setBrush(Qt::NoBrush);
  // The 48 by 34 rectangle is shifted left and up from c to leave room for the crosshair at its
  // lower right corner.
  const QRectF r(c.x() - 28, c.y() - 20, 48, 34);
  p.drawRect(r);
  p.setPen(Qt::NoPen);
  p.setBrush(s.ink);
  // A 6 by 6 handle is centred on each of the four corners.
  for (QPointF k : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
    p.drawRect(QRectF(k.x() - 3, k.y() - 3, 6, 6));
  // Crosshair at the dragged corner.
  p.setPen(QPen(s.ink, 2, Qt::SolidLine, Qt::RoundCap));
  const QPointF x = r.bottomRight() + QPointF(9, 9);
  p.drawLine(x - QPointF(9, 0), x + QPointF(9, 0));
  p.drawLine(x - QPointF(0, 9), x + QPointF(0, 9));
}

void iconScreen(QPainter& p, QPointF c, const Style& s) {
  p.setPen(QPen(s.ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  // The screen spans c.y - 24 to c.y + 14, the stand runs 7 below it, and the base bar sits 1
  // lower still.
  const QRectF r(c.x() - 30, c.y() - 24, 60, 38);
  p.drawRoundedRect(r, 4, 4);
  p.drawLine(QPointF(c.x(), r.bottom()), QPointF(c.x(), r.bottom() + 7));
  p.drawLine(QPointF(c.x() - 13, r.bottom() + 8), QPointF(c.x() + 13, r.bottom() + 8));
  // A little landscape on the screen: a shot of the whole thing.
  QColor soft = s.ink;
  soft.setAlpha(150);
  p.setPen(Qt::NoPen);
  p.setBrush(soft);
  QPolygonF hills;
  hills << QPointF(r.left() + 6, r.bottom() - 5) << QPointF(r.left() + 22, r.top() + 14)
        << QPointF(r.left() + 32, r.top() + 24) << QPointF(r.left() + 40, r.top() + 17)
        << QPointF(r.right() - 6, r.bottom() - 5);
  p.drawPolygon(hills);
  p.drawEllipse(QPointF(r.right() - 13, r.top() + 10), 4, 4);
}

void iconMovie(QPainter& p, QPointF c, const Style& s) {
  p.setPen(QPen(s.ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  // Two reels of radius 8 sit above a 38 by 24 body, with a triangular lens at its right and a red
  // dot at its left.
  p.drawEllipse(QPointF(c.x() - 14, c.y() - 16), 8, 8);
  p.drawEllipse(QPointF(c.x() + 5, c.y() - 16), 8, 8);
  p.drawRoundedRect(QRectF(c.x() - 26, c.y() - 5, 38, 24), 3, 3);
  QPolygonF lens;
  lens << QPointF(c.x() + 14, c.y() + 7) << QPointF(c.x() + 28, c.y() - 2) << QPointF(c.x() + 28, c.y() + 16);
  p.drawPolygon(lens);
  QColor rec(0xe8, 0x3a, 0x3a);
  p.setPen(Qt::NoPen);
  p.setBrush(rec);
  p.drawEllipse(QPointF(c.x() - 18, c.y() + 3), 3, 3);
}

void drawAreas(QPainter& p, const Style& s) {
  for (const Area& a : kAreas) {
    // The half-pixel inset keeps the 1.2 pen's stroke within the area's own rectangle.
    const QRectF r = QRectF(a.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // The three upper tiles are 114 high and the rest are 20; the threshold of 40 separates them.
    const bool big = a.rect.height() > 40;
    const bool quit = QByteArray(a.attribute) == "ButtonQuit";
    p.setBrush(quit ? s.quitFill : s.tileFill);
    p.setPen(QPen(s.tileEdge, 1.2));
    p.drawRoundedRect(r, big ? 14 : 10, big ? 14 : 10);
    const QString label = QString::fromLatin1(a.label);
    if (big) {
      // The icon centre sits 46 below the tile's top; for the upper tiles, at y 14.5, that gives y
      // 60.5.
      const QPointF c(r.center().x(), r.top() + 46);
      if (QByteArray(a.attribute) == "ButtonRegion") iconRegion(p, c, s);
      else if (QByteArray(a.attribute) == "ButtonScreen") iconScreen(p, c, s);
      else iconMovie(p, c, s);
    }
    // Big tiles put their label in a 24-high band ending 6 above the bottom; small tiles centre
    // the label across the whole tile.
    const QRectF textBox = big ? QRectF(r.left(), r.bottom() - 30, r.width(), 24) : r;
    p.setFont(font(big ? 16 : 12));
    // A shadow is drawn only when its alpha is nonzero; both themes set one, 120 for Triangles and
    // 150 for Ice.
    if (s.shadow.alpha()) {
      p.setPen(s.shadow);
      p.drawText(textBox.translated(1, 1), Qt::AlignCenter, label);
    }
    p.setPen(s.ink);
    p.drawText(textBox, Qt::AlignCenter, label);
  }
}

// Writes one line per attribute, such as ButtonRegion = "20, 14, 140, 114";. The file is not
// created here, so the theme folder must already exist; saveMasked creates it, which is why each
// theme saves its pictures first. On a failed open this returns false without printing anything.
bool writeThemeData(const QString& folder, const QString& name, const QString& description) {
  const QString path = outRoot + "/Themes/" + folder + "/themedata.txt";
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream out(&file);
  // ThemePicture and ThemeMask are built from name, which matches the paths given to saveMasked
  // because each theme passes its folder name as its name.
  out << "ThemeName = \"" << name << "\";\n";
  out << "ThemeDescription = \"" << description << "\";\n";
  out << "ThemeCopyright = \"Artwork drawn for Vellicor.\";\n";
  out << "ThemeLink = \"\";\n";
  out << "ThemePicture = \"" << name << ".png\";\n";
  out << "ThemeMask = \"" << name << "-mask.png\";\n";
  out << "WindowPosition = \"0, 0, " << kThemeWidth << ", " << kThemeHeight << "\";\n";
  for (const Area& a : kAreas) {
    const QRect& r = a.rect;
    out << a.attribute << " = \"" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << "\";\n";
  }
  std::printf("wrote Themes/%s/themedata.txt\n", qPrintable(folder));
  return true;
}

// Small deterministic noise, so the artwork is the same on every run.
quint32 noise(quint32 n) {
  n = (n ^ 61u) ^ (n >> 16);
  n *= 9u;
  n ^= n >> 4;
  n *= 0x27d4eb2du;
  return n ^ (n >> 15);
}

// Interpolates each channel linearly: t = 0 gives a and t = 1 gives b. The result is opaque
// whatever a's and b's alpha.
QColor mix(QColor a, QColor b, qreal t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t);
}

void drawTriangles() {
  QImage img = canvas(kThemeWidth, kThemeHeight);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, kThemeWidth, kThemeHeight), 22, 22);
  // Clipping to a rounded rectangle of radius 22 leaves the corners transparent, so the mask cuts
  // them away.
  p.setClipPath(shape);

  // A low-polygon mosaic: rows of triangles whose colours drift from purple to teal.
  const QColor left(0x33, 0x1c, 0x5e), right(0x0b, 0x55, 0x66), light(0x5b, 0x3d, 0x9a);
  const qreal cw = 50, ch = 43;
  p.setPen(Qt::NoPen);
  // Rows run from -1 to 5 and columns from -1 to 10, so the cells that are only partly on the face
  // are covered too.
  for (int row = -1; row * ch < kThemeHeight + ch; ++row) {
    for (int col = -1; col * cw < kThemeWidth + cw; ++col) {
      const qreal y0 = row * ch, y1 = y0 + ch;
      // Odd rows shift by half a cell. In C++, -1 % 2 is -1, which is nonzero, so row -1 shifts as
      // well.
      const qreal shift = (row % 2) ? cw / 2 : 0;
      const qreal x0 = col * cw + shift;
      for (int half = 0; half < 2; ++half) {
        QPolygonF tri;
        // Half 0 is the upward triangle and half 1 the downward one filling the gap to the next
        // cell; together they tile the row.
        if (half == 0) tri << QPointF(x0, y1) << QPointF(x0 + cw / 2, y0) << QPointF(x0 + cw, y1);
        else tri << QPointF(x0 + cw / 2, y0) << QPointF(x0 + cw * 1.5, y0) << QPointF(x0 + cw, y1);
        // t is the cell centre's position across the width, clamped because cells at either edge
        // lie outside 0 to 1.
        const qreal t = qBound(0.0, (x0 + cw / 2) / kThemeWidth, 1.0);
        // The offsets keep the seed positive for row and column -1; cell (0, 0), half 0, gives 7 *
        // 131 + 5 * 17 = 1002.
        const quint32 n = noise(quint32((row + 7) * 131 + (col + 5) * 17 + half));
        QColor base = mix(left, right, t);
        // Moves at most 99 / 380, about 0.26, towards the light purple.
        base = mix(base, light, (n % 100) / 380.0);
        // The factor lies between 88 and 116, less 3 per row; factors below 100 darken, so by row
        // 5 (73 to 101) nearly every triangle is darkened.
        base = base.lighter(88 + int(n % 29) - (row * 3));
        p.setBrush(base);
        p.drawPolygon(tri);
      }
    }
  }
  // Darken the lower half a little, where the small buttons sit.
  QLinearGradient shade(0, 0, 0, kThemeHeight);
  shade.setColorAt(0, QColor(0, 0, 0, 0));
  shade.setColorAt(1, QColor(0, 0, 0, 90));
  p.fillRect(img.rect(), shade);

  // Clipping is turned off before the rim stroke so the rounded clip does not shave the stroke's
  // outer half.
  p.setClipping(false);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, 70), 2));
  p.drawRoundedRect(QRectF(1, 1, kThemeWidth - 2, kThemeHeight - 2), 21, 21);

  Style s{Qt::white, QColor(255, 255, 255, 34), QColor(255, 255, 255, 110), QColor(0, 0, 0, 120),
          QColor(0xd8, 0x40, 0x50, 110)};
  drawAreas(p, s);
  p.end();
  // The mid grey fills only the transparent corners outside the rounded face.
  saveMasked(img, QColor(0x7c, 0x7c, 0x7c), "Themes/Triangles/Triangles.png", "Themes/Triangles/Triangles-mask.png");
  writeThemeData("Triangles", "Triangles", "A mosaic of purple and teal triangles.");
}

// A six-armed snow crystal.
void snowflake(QPainter& p, QPointF c, qreal r, QColor color) {
  // Flakes with a radius above 12 get a heavier stroke.
  p.setPen(QPen(color, r > 12 ? 1.6 : 1.1, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 6; ++i) {
    const qreal a = qDegreesToRadians(i * 60.0);
    const QPointF dir(qCos(a), qSin(a));
    p.drawLine(c, c + dir * r);
    // Each arm has a pair of side branches at 45% and 72% of its length, each 30% of r long and
    // angled 45 degrees to either side.
    for (qreal k : {0.45, 0.72}) {
      const QPointF b = c + dir * (r * k);
      for (int side : {-1, 1}) {
        const qreal a2 = a + side * qDegreesToRadians(45.0);
        p.drawLine(b, b + QPointF(qCos(a2), qSin(a2)) * (r * 0.3));
      }
    }
  }
}

void drawIce() {
  QImage img = canvas(kThemeWidth, kThemeHeight);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);

  // A rounded block of ice with icicles hanging from its lower edge.
  const qreal bottom = 207;
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, kThemeWidth, bottom), 16, 16);
  QPainterPath icicles;
  for (int i = 0; i < 22; ++i) {
    const quint32 n = noise(quint32(i * 977 + 3));
    // 22 drops, 21.5 apart, each shifted right by 0 to 6, with the last centre at most at x 481.5.
    const qreal x = 24 + i * 21.5 + (n % 7);
    const qreal w = 5 + (n % 5);
    const qreal len = 4 + ((n >> 4) % 5);
    QPolygonF drop;
    // Each drop starts 1 above the block's edge so that the union joins it to the block instead of
    // leaving a seam.
    drop << QPointF(x - w / 2, bottom - 1) << QPointF(x + w / 2, bottom - 1) << QPointF(x + 0.5, bottom + len);
    icicles.addPolygon(drop);
    icicles.closeSubpath();
  }
  // Fill, clip and outline all follow the merged outline of the block and its icicles.
  shape = shape.united(icicles);

  QLinearGradient ice(0, 0, 0, kThemeHeight);
  ice.setColorAt(0, QColor(0xf4, 0xfb, 0xff));
  ice.setColorAt(0.45, QColor(0xc6, 0xe9, 0xfb));
  ice.setColorAt(1, QColor(0x86, 0xc6, 0xec));
  p.fillPath(shape, ice);

  p.setClipPath(shape);
  // Frosty streaks across the block.
  for (int i = 0; i < 14; ++i) {
    const quint32 n = noise(quint32(i * 31 + 11));
    // Streak starts run from x -60 to about 505, and each slants 80 to the right over the full
    // height, so they cover the block from edge to edge.
    const qreal x = -60 + i * 42 + (n % 20);
    QLinearGradient streak(x, 0, x + 80, kThemeHeight);
    streak.setColorAt(0, QColor(255, 255, 255, 0));
    streak.setColorAt(0.5, QColor(255, 255, 255, 40 + int(n % 40)));
    streak.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(QPen(QBrush(streak), 2 + (n % 5)));
    p.drawLine(QPointF(x, 0), QPointF(x + 80, kThemeHeight));
  }
  for (int i = 0; i < 16; ++i) {
    const quint32 n = noise(quint32(i * 53 + 29));
    // Flake centres fall within x 10 to 489 and y 6 to 205, with radii 6 to 17 and alpha 110 to
    // 189.
    const QPointF c(10 + (n % 480), 6 + ((n >> 9) % 200));
    snowflake(p, c, 6 + (n >> 3) % 12, QColor(255, 255, 255, 110 + int((n >> 5) % 80)));
  }
  p.setClipping(false);

  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0x3f, 0x86, 0xb8, 200), 1.5));
  p.drawPath(shape);
  p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
  // An inner highlight rim sits 2.5 inside the block, above the icicles.
  p.drawRoundedRect(QRectF(2.5, 2.5, kThemeWidth - 5, bottom - 5), 14, 14);

  Style s{QColor(0x15, 0x4a, 0x72), QColor(255, 255, 255, 105), QColor(0x4a, 0x98, 0xcc, 220),
          QColor(255, 255, 255, 150), QColor(0xff, 0xd6, 0xdc, 170)};
  drawAreas(p, s);
  p.end();
  saveMasked(img, QColor(0x7c, 0x7c, 0x7c), "Themes/Ice/Ice.png", "Themes/Ice/Ice-mask.png");
  writeThemeData("Ice", "Ice", "A block of frosted ice.");
}
}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is used unless one is already set, so the tool runs without a display;
  // the application object must exist before fonts and text painting can be used.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Wrong usage returns 2, while successful drawing returns 0.
  if (argc != 2) {
    std::fprintf(stderr, "usage: generate_artwork <resources folder>\n");
    return 2;
  }
  outRoot = QString::fromLocal8Bit(argv[1]);
  // The calls are independent of each other, except that within each theme the pictures are saved
  // before themedata.txt is written into the same folder.
  drawCover();
  drawAppIcons();
  drawIcon("clippad", "clippadMask", drawClipboard);
  drawIcon("print", "printmask", drawPrinter);
  drawIcon("RightArrowToolbarImage", "RightArrowToolbarImagemask", drawSaveArrow);
  drawIcon("Signature", "SignatureMask", drawSignature);
  drawCursor();
  drawTriangles();
  drawIce();
  return 0;
}
