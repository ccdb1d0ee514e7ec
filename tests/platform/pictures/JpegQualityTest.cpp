#include "platform/pictures/ExportSettingsDialog.h"
#include "platform/pictures/QTGraphicsExporter.h"
#include "support/FileBytes.h"
#include "support/HangGuard.h"
#include "support/JpegQuality.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Colour, so the file has a chrominance table as well.
QImage colourPicture() {
  QImage img(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 255));
  return img;
}

// ImageMagick's own convert, not a wrapper earlier on the PATH.
QString convertProgram() {
  if (QFileInfo::exists(QStringLiteral("/usr/bin/convert"))) return QStringLiteral("/usr/bin/convert");
  return QStandardPaths::findExecutable(QStringLiteral("convert"));
}

// The reader itself, on files another encoder wrote at known qualities: it finds each one, and
// nothing in a file whose tables no quality gives.
TEST(JpegQualityReader, FindsTheQualityAnotherEncoderWroteAt) {
  const QString convert = convertProgram();
  if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("source.png"));
  ASSERT_TRUE(colourPicture().save(source, "PNG"));
  for (int quality : {1, 2, 13, 49, 50, 51, 75, 88, 99, 100}) {
    SCOPED_TRACE(quality);
    const QString path = dir.filePath(QStringLiteral("q%1.jpg").arg(quality));
    QProcess encoder;
    encoder.start(convert, {source, QStringLiteral("-quality"), QString::number(quality), path});
    ASSERT_TRUE(encoder.waitForFinished(30000) && encoder.exitCode() == 0)
        << encoder.readAllStandardError().toStdString();
    const QByteArray jpeg = FileBytes::Read(path);
    EXPECT_EQ(JpegQuality::QuantTables(jpeg).size(), 2);
    EXPECT_EQ(JpegQuality::Estimate(jpeg), quality);
  }
  // One entry of the luminance table changed: no quality gives that table.
  QByteArray odd = FileBytes::Read(dir.filePath(QStringLiteral("q50.jpg")));
  const qsizetype dqt = odd.indexOf(QByteArray("\xFF\xDB", 2));
  ASSERT_GT(dqt, 0);
  odd[dqt + 5 + 10] = char(odd.at(dqt + 5 + 10) + 1);
  EXPECT_EQ(JpegQuality::Estimate(odd), 0);
  EXPECT_EQ(JpegQuality::Estimate(QByteArray("not a picture")), 0);
}

// The settings dialog offers the quality on one slider from 0 (lowest) through 768 (high) and
// 1023 (maximum) to 1024 (lossless). A JPEG file is written at the slider's share of its track in
// per cent, to the nearest whole number (a half rounds up), which makes "high" JPEG's usual 75;
// the lowest position gets the lowest quality the format has, 1.
struct QualityCase {
  int32_t setting;  // slider position, or the stored preference
  int jpegQuality;
  bool onSlider;  // false: a stored value the slider cannot take, confirmed as shown
};
// Names the case in test listings and failure reports.
void PrintTo(const QualityCase& c, std::ostream* out) { *out << c.setting; }

class JpegQualityScale : public ::testing::TestWithParam<QualityCase> {
protected:
  // The real settings dialog, not an answer another test left behind.
  void SetUp() override { QTGraphicsExporter::SetSettingsHandler({}); }

  // The quality read back from a JPEG the exporter wrote with its settings as they are.
  int writtenQuality(QTGraphicsExporter& exporter) {
    const QString path = dir.filePath(QStringLiteral("%1.jpg").arg(++files));
    if (!exporter.SavePicture(path, colourPicture())) {
      ADD_FAILURE() << exporter.ErrorString().toStdString();
      return -1;
    }
    return JpegQuality::Estimate(FileBytes::Read(path));
  }

  QTemporaryDir dir;
  int files = 0;
};

// The quality as stored between saves goes straight to the file (a save without the dialog).
TEST_P(JpegQualityScale, StoredQualityIsTheQualityWritten) {
  const QualityCase c = GetParam();
  auto exporter = GetQTGraphicsExporter(QStringLiteral("JPEG"));
  ASSERT_TRUE(exporter);
  exporter->CompressionQuality = c.setting;
  EXPECT_EQ(writtenQuality(*exporter), c.jpegQuality);
}

// The user opens the real dialog, which starts at the stored 900, moves the slider and presses
// OK: the file has the quality of the slider's new position. A stored value off the scale is
// confirmed as the dialog shows it, untouched.
TEST_P(JpegQualityScale, SliderPositionInTheDialogIsTheQualityWritten) {
  const QualityCase c = GetParam();
  auto exporter = GetQTGraphicsExporter(QStringLiteral("JPEG"));
  ASSERT_TRUE(exporter);
  const int32_t stored = c.onSlider ? 900 : c.setting;
  exporter->CompressionQuality = stored;
  int shownAtOpen = -1, sliderAfter = -1;
  bool answered = false;
  QElapsedTimer waited;
  waited.start();
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (answered) return;
    auto* dialog = qobject_cast<ExportSettingsDialog*>(QApplication::activeModalWidget());
    auto* slider = dialog ? dialog->findChild<QSlider*>(QStringLiteral("quality")) : nullptr;
    auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttons")) : nullptr;
    if (!slider || !buttons || !dialog->isVisible()) {
      // No dialog after a few seconds: close whatever is modal so the test ends and fails.
      if (waited.elapsed() > 5000 && QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
      return;
    }
    answered = true;
    shownAtOpen = slider->value();
    if (c.onSlider) slider->setValue(c.setting);
    sliderAfter = slider->value();
    buttons->button(QDialogButtonBox::Ok)->click();
  });
  poll.start();
  bool confirmed = false;
  {
    HangGuard guard("the quality dialog was never answered", std::chrono::seconds(10));
    confirmed = exporter->RequestSettings();
  }
  poll.stop();
  ASSERT_TRUE(answered) << "the settings dialog was not shown";
  ASSERT_TRUE(confirmed);
  if (c.onSlider) {
    EXPECT_EQ(shownAtOpen, stored);
    ASSERT_EQ(sliderAfter, c.setting) << "the slider does not take this position";
  }
  EXPECT_EQ(exporter->OutputFileType(), QStringLiteral("JPEG"));
  EXPECT_EQ(writtenQuality(*exporter), c.jpegQuality);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, JpegQualityScale,
    ::testing::Values(
        // Both ends and the named levels of the scale.
        QualityCase{0, 1, true}, QualityCase{768, 75, true}, QualityCase{1023, 100, true},
        QualityCase{1024, 100, true},
        // Each step that Page Up and Page Down make (an eighth of the track); the odd eighths
        // lie half way between two whole numbers and round up.
        QualityCase{128, 13, true}, QualityCase{256, 25, true}, QualityCase{384, 38, true},
        QualityCase{512, 50, true}, QualityCase{640, 63, true}, QualityCase{896, 88, true},
        // Just either side of a half, near the bottom, middle and top: 1.56, 49.41, 99.41 and
        // 99.51 per cent.
        QualityCase{16, 2, true}, QualityCase{506, 49, true}, QualityCase{1018, 99, true},
        QualityCase{1019, 100, true},
        // The preference's default: 87.9 per cent.
        QualityCase{900, 88, true},
        // Stored values off the scale (a hand-edited preference) are written as the nearest end,
        // which is where the dialog's slider shows them.
        QualityCase{-1, 1, false}, QualityCase{2000, 100, false}),
    [](const auto& info) {
      const int32_t v = info.param.setting;
      return (v < 0 ? std::string("minus_") : std::string()) + std::to_string(v < 0 ? -v : v);
    });
}  // namespace
