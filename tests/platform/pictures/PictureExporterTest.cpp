#include "platform/dialogs/MessageBoxes.h"
#include "platform/pictures/ExportSettingsDialog.h"
#include "platform/pictures/PictureExport.h"
#include "platform/pictures/PictureWriters.h"
#include "platform/pictures/QTGraphicsExporter.h"
#include "support/FileSizeLimit.h"
#include "support/ImageDifference.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// ImageMagick's own convert, not a wrapper earlier on the PATH.
QString convertProgram() {
  if (QFileInfo::exists(QStringLiteral("/usr/bin/convert"))) return QStringLiteral("/usr/bin/convert");
  return QStandardPaths::findExecutable(QStringLiteral("convert"));
}

// Runs an independent reader and parses its netpbm output; null when it fails.
QImage readBack(const QString& program, const QStringList& args) {
  QProcess reader;
  reader.start(program, args);
  if (!reader.waitForFinished(30000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << reader.readAllStandardError().toStdString();
    return {};
  }
  return QImage::fromData(reader.readAllStandardOutput());
}

QImage pattern(int w = 41, int h = 29) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 13) & 255, (y * 29) & 255, (x * y + 7) & 255));
  return img;
}


struct FormatCase {
  const char* code;
  const char* extension;
  double tolerance;  // 0: lossless
  // netpbm's reader instead of ImageMagick: ImageMagick 6 ignores a Targa file's row order, and
  // netpbm goes by an SGI file's dimension field, which ImageMagick overlooks.
  const char* netpbm = nullptr;
  const char* name = extension;
};
// Names the case in test listings and failure reports.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class ExporterFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ExporterFormats, WrittenPictureReadsBackThroughAnotherReader) {
  const FormatCase c = GetParam();
  const QString reader = c.netpbm ? QStandardPaths::findExecutable(QLatin1String(c.netpbm)) : convertProgram();
  if (reader.isEmpty()) GTEST_SKIP() << "the reader is not installed";
  auto exporter = GetQTGraphicsExporter(QLatin1String(c.code));
  ASSERT_TRUE(exporter);
  EXPECT_EQ(exporter->OutputFileType(), QLatin1String(c.code));
  EXPECT_EQ(exporter->DefaultExtension(), QLatin1String(c.extension));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("picture.") + exporter->DefaultExtension());
  // JPEG keeps colour at half resolution: a smooth picture for it, a busy one for the others.
  QImage picture = pattern();
  if (c.tolerance > 0)
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 6, y * 8, 255 - x * 3));
  exporter->CompressionQuality = QTGraphicsExporter::kMaxQuality;
  ASSERT_TRUE(exporter->SavePicture(path, picture)) << exporter->ErrorString().toStdString();
  // The "[0]" takes the merged picture of a Photoshop file; other formats have one frame anyway.
  const QImage back = c.netpbm ? readBack(reader, {path})
                               : readBack(reader, {path + QStringLiteral("[0]"), QStringLiteral("ppm:-")});
  ASSERT_EQ(back.size(), picture.size());
  EXPECT_LE(MeanChannelDifference(back, picture), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Codes, ExporterFormats,
                         ::testing::Values(FormatCase{"BMPf", "bmp", 0}, FormatCase{"PNGf", "png", 0},
                                           FormatCase{"8BPS", "psd", 0}, FormatCase{".SGI", "sgi", 0},
                                           FormatCase{".SGI", "sgi", 0, "sgitopnm", "sgi_netpbm"},
                                           FormatCase{"TPIC", "tga", 0, "tgatoppm"}, FormatCase{"JPEG", "jpg", 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two independent readers of the format: netpbm's and ImageMagick's.
struct MacPaintReader {
  const char* name;
  QString program;
  QStringList args;  // "%1" stands for the file
};

class MacPaintReaders : public ::testing::TestWithParam<int> {};

TEST_P(MacPaintReaders, MacPaintIsAOneBitPageThatTheReaderReads) {
  const MacPaintReader readers[] = {
      {"macptopbm", QStandardPaths::findExecutable(QStringLiteral("macptopbm")), {QStringLiteral("%1")}},
      {"ImageMagick", convertProgram(), {QStringLiteral("MAC:%1"), QStringLiteral("ppm:-")}},
  };
  const MacPaintReader& reader = readers[GetParam()];
  if (reader.program.isEmpty()) GTEST_SKIP() << reader.name << " is not installed";
  // Black, dark grey and light grey bands over white, wide enough to give runs and literals.
  QImage picture(300, 40, QImage::Format_RGB32);
  picture.fill(Qt::white);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 300; ++x) {
      if (y < 10) picture.setPixel(x, y, (x / 3) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
      else if (y < 20) picture.setPixel(x, y, qRgb(100, 100, 100));
      else if (y < 30) picture.setPixel(x, y, qRgb(200, 200, 200));
      else if (x % 7 == 0 || x > 250) picture.setPixel(x, y, qRgb(0, 0, 0));
    }
  auto exporter = GetQTGraphicsExporter(QStringLiteral("PNTG"));
  ASSERT_TRUE(exporter);
  EXPECT_FALSE(exporter->HasSettingsDialog());
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("page.") + exporter->DefaultExtension());
  ASSERT_TRUE(exporter->SavePicture(path, picture)) << exporter->ErrorString().toStdString();
  QStringList args;
  for (const QString& a : reader.args) args << a.arg(path);
  const QImage page = readBack(reader.program, args).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(page.size(), QSize(576, 720));
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 576; ++x) {
      const bool black = x < 300 && y < 40 && qGray(picture.pixel(x, y)) < 128;
      ASSERT_EQ(page.pixel(x, y) & 0xffffff, black ? 0u : 0xFFFFFFu) << "at " << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, MacPaintReaders, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(info.param == 0 ? "netpbm" : "ImageMagick"); });

TEST(PictureExporter, MacPaintShrinksALargePictureIntoThePage) {
  QImage picture(1152, 200, QImage::Format_RGB32);
  picture.fill(Qt::black);
  const QImage page = PictureWriters::MacPaintPage(picture);
  // Half the size: 576 x 100 black, the rest of the page white.
  EXPECT_EQ(page.pixel(575, 99), 0xFF000000u);
  EXPECT_EQ(page.pixel(0, 101), 0xFFFFFFFFu);
}

TEST(PictureExporter, JpegQualityScaleChangesTheFile) {
  QTemporaryDir dir;
  auto exporter = GetQTGraphicsExporter(QStringLiteral("JPEG"));
  ASSERT_TRUE(exporter);
  EXPECT_TRUE(exporter->HasSettingsDialog());
  const QImage picture = pattern(200, 150);
  qint64 sizes[2];
  const int32_t qualities[2] = {0, QTGraphicsExporter::kMaxQuality};
  for (int i = 0; i < 2; ++i) {
    exporter->CompressionQuality = qualities[i];
    const QString path = dir.filePath(QStringLiteral("q%1.jpg").arg(i));
    ASSERT_TRUE(exporter->SavePicture(path, picture));
    sizes[i] = QFileInfo(path).size();
  }
  EXPECT_LT(sizes[0] * 2, sizes[1]);
}

TEST(PictureExporter, FailuresAreReportedAndLeaveNoFile) {
  QTemporaryDir dir;
  auto exporter = GetQTGraphicsExporter(QStringLiteral("TPIC"));
  EXPECT_FALSE(exporter->SavePicture(dir.filePath("none.tga"), QImage()));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("none.tga")));
  EXPECT_FALSE(exporter->SavePicture(dir.filePath("missing/folder.tga"), pattern()));
  EXPECT_FALSE(exporter->ErrorString().isEmpty());
  // Too wide for the format's 16-bit sizes.
  EXPECT_FALSE(exporter->SavePicture(dir.filePath("wide.tga"), QImage(70000, 1, QImage::Format_RGB32)));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("wide.tga")));
  EXPECT_EQ(GetQTGraphicsExporter(QStringLiteral("GIFf")), nullptr);
}

TEST(PictureExporter, SettingsDialogOffersQualityOnlyWhereTheFormatHasOne) {
  ExportSettingsDialog dialog(QStringLiteral("JPEG"), 900);
  auto* formats = dialog.findChild<QComboBox*>("formats");
  auto* quality = dialog.findChild<QSlider*>("quality");
  ASSERT_TRUE(formats && quality);
  EXPECT_EQ(formats->count(), QTGraphicsExporter::FormatCodes().size());
  EXPECT_EQ(dialog.Format(), QStringLiteral("JPEG"));
  EXPECT_EQ(dialog.Quality(), 900);
  EXPECT_TRUE(quality->isVisibleTo(&dialog));
  formats->setCurrentIndex(formats->findData(QStringLiteral("TPIC")));
  EXPECT_EQ(dialog.Format(), QStringLiteral("TPIC"));
  EXPECT_FALSE(quality->isVisibleTo(&dialog));
}

// The dialog is as wide as a title bar needs for "Picture Format" with its buttons, and a format
// without a quality leaves no empty band under the buttons.
TEST(PictureExporter, SettingsDialogFitsItsTitleAndShrinksWithoutTheQualityRow) {
  ExportSettingsDialog dialog(QStringLiteral("JPEG"), 500);
  dialog.show();
  QApplication::processEvents();
  auto* formats = dialog.findChild<QComboBox*>("formats");
  auto* quality = dialog.findChild<QSlider*>("quality");
  auto* buttons = dialog.findChild<QWidget*>("buttons");
  ASSERT_TRUE(formats && quality && buttons);
  QFont bold = QApplication::font();
  bold.setBold(true);
  // A title bar's icon and three buttons take some 100 pixels beside the title.
  const int titleNeeds = QFontMetrics(bold).horizontalAdvance("Picture Format") + 100;
  const int bottomMargin = dialog.layout()->contentsMargins().bottom();
  const int withQuality = dialog.height();
  EXPECT_GE(dialog.width(), titleNeeds);
  EXPECT_EQ(buttons->geometry().bottom() + 1 + bottomMargin, dialog.height());
  for (const char* code : {"BMPf", "TPIC", "JPEG"}) {
    SCOPED_TRACE(code);
    formats->setCurrentIndex(formats->findData(QString::fromLatin1(code)));
    QApplication::processEvents();
    const bool hasQuality = quality->isVisibleTo(&dialog);
    EXPECT_EQ(hasQuality, QString(code) == "JPEG");
    EXPECT_GE(dialog.width(), titleNeeds);
    // The buttons sit at the bottom, with only the layout's margin under them.
    EXPECT_EQ(buttons->geometry().bottom() + 1 + bottomMargin, dialog.height());
    if (!hasQuality) EXPECT_LE(dialog.height(), withQuality - quality->sizeHint().height());
    else EXPECT_EQ(dialog.height(), withQuality);
  }
}
// A picture with see-through parts: alpha and colour vary on their own, so a writer that drops
// the alpha bits, premultiplies or swaps channels shows up.
QImage translucentPattern(int w = 37, int h = 23) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgba((x * 13) & 255, (y * 29) & 255, (x * y + 7) & 255, (x * 7 + y * 11 + 1) & 255));
  return img;
}

struct AlphaCase {
  const char* code;
  const char* extension;
};
// Names the case in test listings and failure reports.
void PrintTo(const AlphaCase& c, std::ostream* out) { *out << c.extension; }

class ExporterAlpha : public ::testing::TestWithParam<AlphaCase> {};

// The formats that carry an alpha channel keep it: read back by another program, each pixel has
// its alpha, and its colour wherever it is not fully transparent.
TEST_P(ExporterAlpha, SeeThroughPartsReadBackThroughAnotherReader) {
  const AlphaCase c = GetParam();
  const bool targa = QLatin1String(c.code) == QLatin1String("TPIC");
  const QString reader = targa ? QStandardPaths::findExecutable(QStringLiteral("tgatoppm")) : convertProgram();
  if (reader.isEmpty()) GTEST_SKIP() << "the reader is not installed";
  auto exporter = GetQTGraphicsExporter(QLatin1String(c.code));
  ASSERT_TRUE(exporter);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("clear.") + QLatin1String(c.extension));
  const QImage picture = translucentPattern();
  ASSERT_TRUE(exporter->SavePicture(path, picture)) << exporter->ErrorString().toStdString();
  QImage colours, alpha;
  if (targa) {
    // netpbm reads a Targa's row order; its alpha comes out as a separate grey picture.
    const QString alphaPath = dir.filePath(QStringLiteral("alpha.pgm"));
    colours = readBack(reader, {QStringLiteral("--alphaout=") + alphaPath, path});
    alpha = QImage(alphaPath).convertToFormat(QImage::Format_Grayscale8);
  } else {
    const QImage back =
        readBack(reader, {path + QStringLiteral("[0]"), QStringLiteral("png:-")}).convertToFormat(QImage::Format_ARGB32);
    colours = back;
    alpha = back.convertToFormat(QImage::Format_Alpha8);
  }
  ASSERT_EQ(colours.size(), picture.size());
  ASSERT_EQ(alpha.size(), picture.size()) << "no alpha channel was read back";
  int wrongAlpha = 0, wrongColour = 0;
  QString firstWrong;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb want = picture.pixel(x, y);
      const int a = alpha.constScanLine(y)[x];  // one byte a pixel in both forms
      if (a != qAlpha(want) && wrongAlpha++ == 0)
        firstWrong = QStringLiteral("alpha %1 read as %2 at %3, %4").arg(qAlpha(want)).arg(a).arg(x).arg(y);
      const QRgb got = colours.pixel(x, y);
      if (qAlpha(want) > 0 && (qRed(got) != qRed(want) || qGreen(got) != qGreen(want) || qBlue(got) != qBlue(want)))
        ++wrongColour;
    }
  EXPECT_EQ(wrongAlpha, 0) << firstWrong.toStdString();
  EXPECT_EQ(wrongColour, 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, ExporterAlpha,
                         // A Photoshop file's merged picture has no transparency: a fourth channel
                         // there is an extra channel, which readers show as opaque.
                         ::testing::Values(AlphaCase{"PNGf", "png"}, AlphaCase{".SGI", "sgi"},
                                           AlphaCase{"TPIC", "tga"}),
                         [](const auto& info) { return std::string(info.param.extension); });

// The Targa header byte by byte, as the format defines it: no image id, no colour map, image type 2
// (uncompressed true-colour), five zero bytes for the colour map fields, origin 0,0, width and height
// little-endian, 24 or 32 bits per pixel, and a descriptor whose low four bits count the alpha
// bits of a pixel and whose bit 5 says the first row stored is the top one (bit 4 clear: left
// to right). Then the pixels in blue, green, red (alpha) order from the top-left, and the closing
// footer of a version 2 file: no extension or developer area, then its signature.
TEST(PictureExporter, TargaHeaderFooterAndPixelOrderAreTheFormatsOwn) {
  const struct {
    const char* what;
    int width, height;
    bool alpha;
    const char* header;  // the 18 bytes in hex
  } cases[] = {
      {"opaque, wider than a byte", 300, 2, false, "00 00 02 0000 0000 00 0000 0000 2c01 0200 18 20"},
      {"with alpha, taller than a byte", 3, 513, true, "00 00 02 0000 0000 00 0000 0000 0300 0102 20 28"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QImage picture(c.width, c.height, c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    picture.fill(c.alpha ? qRgba(10, 20, 30, 200) : qRgb(10, 20, 30));
    picture.setPixel(0, 0, c.alpha ? qRgba(1, 2, 3, 255) : qRgb(1, 2, 3));
    picture.setPixel(c.width - 1, c.height - 1, c.alpha ? qRgba(4, 5, 6, 7) : qRgb(4, 5, 6));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.tga"));
    auto exporter = GetQTGraphicsExporter(QStringLiteral("TPIC"));
    ASSERT_TRUE(exporter->SavePicture(path, picture)) << exporter->ErrorString().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const int depth = c.alpha ? 4 : 3;
    const QByteArray footer = QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18);
    ASSERT_EQ(bytes.size(), 18 + c.width * c.height * depth + footer.size());
    EXPECT_EQ(bytes.left(18).toHex(' '), QByteArray::fromHex(c.header).toHex(' '));
    // Blue, green, red and alpha, top-left first (the descriptor says rows go from the top).
    const QByteArray first = c.alpha ? QByteArray::fromHex("030201ff") : QByteArray::fromHex("030201");
    const QByteArray last = c.alpha ? QByteArray::fromHex("06050407") : QByteArray::fromHex("060504");
    EXPECT_EQ(bytes.mid(18, depth).toHex(), first.toHex());
    EXPECT_EQ(bytes.mid(bytes.size() - footer.size() - depth, depth).toHex(), last.toHex());
    EXPECT_EQ(bytes.right(footer.size()), footer);
  }
}

// A disk that fills up while the file is written: the save is a failure, says why, and leaves
// neither the file nor a temporary one behind. A small file fails only when it is committed, a
// large one already while it is written.
TEST(PictureExporter, ADiskThatFillsUpFailsTheSave) {
  QTemporaryDir dir;
  for (const char* code : {"BMPf", "PNGf", "8BPS", ".SGI", "TPIC"})
    for (const QSize size : {QSize(40, 30), QSize(200, 150)}) {
    SCOPED_TRACE(std::string(code) + (size.width() < 100 ? ", small" : ", large"));
    auto exporter = GetQTGraphicsExporter(QLatin1String(code));
    ASSERT_TRUE(exporter);
    const QString path = dir.filePath(QStringLiteral("full.") + exporter->DefaultExtension());
    bool saved = true;
    {
      FileSizeLimit full(1000);
      // Noise: no format packs it under the limit.
      QImage noise(size, QImage::Format_RGB32);
      for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) noise.setPixel(x, y, qRgb((x * 97 + y * 13) * 2654435761u >> 24, (x * y * 31 + 5) * 40503u >> 8, x ^ (y * 7)));
      saved = exporter->SavePicture(path, noise);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(exporter->ErrorString().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
  }
}
}  // namespace

namespace {
QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}
}  // namespace

// A picture saved over one the user chose to replace, on a disk that fills up: the user is told,
// and the old picture stays whole with nothing left beside it. A small picture fails only when its
// file is finished, a large one already while it is written.
TEST(PictureExport, ReplacingAPictureOnAFullDiskFailsAndKeepsTheOldOne) {
  for (const QSize size : {QSize(40, 30), QSize(200, 150)}) {
    SCOPED_TRACE(size.width() < 100 ? "small" : "large");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Screenshot.png"));
    ASSERT_TRUE(pattern(20, 10).save(path, "PNG"));
    const QByteArray before = fileBytes(path);
    ASSERT_LT(before.size(), 1000);
    QImage noise(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) noise.setPixel(x, y, qRgb((x * 97 + y * 13) * 2654435761u >> 24, (x * y * 31 + 5) * 40503u >> 8, x ^ (y * 7)));
    QStringList boxes;
    MessageBoxes::SetHandler([&](const QString& text) { boxes << text; });
    PictureExport::SetHandler([&](const QString&) { return path; });
    bool saved = true;
    {
      FileSizeLimit full(1000);
      saved = PictureExport::ExportPicture(noise);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Screenshot.png"});
    // With room again, the new picture replaces the old one.
    EXPECT_TRUE(PictureExport::ExportPicture(noise));
    PictureExport::SetHandler({});
    MessageBoxes::SetHandler({});
    EXPECT_EQ(QImage(path, "PNG").convertToFormat(QImage::Format_RGB32), noise);
    EXPECT_EQ(boxes.size(), 1);
  }
}

namespace {
QFileDialog* openFileDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}

QByteArray head(const QString& path, int n) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}
}  // namespace

// The export's own save dialog: the name it offers, the filter on show and the format written
// agree, also when the user picks another filter or types a name without an extension.
TEST(PictureExport, SaveDialogsNameFilterAndWrittenFormatAgree) {
  struct Case {
    const char* name;
    QString filter;  // picked in the dialog; empty: as offered
    QString typed;   // typed name; empty: as offered
    QString written;
    QByteArray magic;
  };
  const Case cases[] = {
      {"as offered", {}, {}, "Screenshot.png", QByteArray("\x89PNG", 4)},
      {"JPG picked", "JPG (*.jpg)", {}, "Screenshot.jpg", QByteArray("\xff\xd8\xff", 3)},
      {"BMP picked, no extension typed", "BMP (*.bmp)", "shot", "shot.bmp", QByteArray("BM")},
  };
  QStringList boxes;
  MessageBoxes::SetHandler([&](const QString& text) { boxes << text; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    QString offeredFilter, offeredName, shownName;
    bool answered = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QFileDialog* dialog = openFileDialog();
      if (!dialog || answered) return;
      answered = true;
      auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
      offeredFilter = dialog->selectedNameFilter();
      offeredName = field ? field->text() : QString();
      if (!c.filter.isEmpty()) dialog->selectNameFilter(c.filter);
      if (field && !c.typed.isEmpty()) field->setText(c.typed);
      shownName = field ? field->text() : QString();
      dialog->setDirectory(dir.path());
      if (field) field->setText(shownName);
      static_cast<QDialog*>(dialog)->accept();
    });
    poll.start();
    EXPECT_TRUE(PictureExport::ExportPicture(pattern()));
    poll.stop();
    ASSERT_TRUE(answered);
    EXPECT_EQ(offeredFilter, "PNG (*.png)");
    EXPECT_EQ(offeredName, "Screenshot.png");
    const QString path = dir.filePath(c.written);
    ASSERT_TRUE(QFileInfo::exists(path)) << QDir(dir.path()).entryList(QDir::Files).join(", ").toStdString();
    EXPECT_EQ(head(path, int(c.magic.size())), c.magic);
  }
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
  MessageBoxes::SetHandler({});
}
