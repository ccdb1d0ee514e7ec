/*
 * Tests FinalShot, the record of one screenshot: reading and writing its text record, taking
 * defaults from the clock and preferences, picking a free file name in the image cache and writing
 * the picture once, telling the user why a write failed, loading and thumbnailing the picture,
 * drawing cursor, scale and watermark onto a copy, moving its file to the trash, and how
 * RawPictureCache bounds the pictures held in memory. Each test runs on StoreFixture, which
 * provides element and, as used here, the clock, the user messages, the log counts and the cache
 * folder. Tests that save call makeCache first.
 */
#include "StoreFixture.h"

#include "platform/pictures/PictureFile.h"
#include "shell/VectorStorage.h"
#include "support/FileSizeLimit.h"
#include "support/InkBox.h"

#include <cerrno>
#include <cstring>

#include <QFileInfo>

namespace {
// The opening sentence of every capture failure message shown to the user. Tests compare whole
// messages, so this text must match byte for byte, spelling included.
const char kCaptureError[] =
    "An error occured while taking a screenshot. Please restart the program and try again. If the "
    "problem persists, contact the developer.";

// Adds nothing to StoreFixture; it only gives the tests below their own suite name.
class FinalShotTest : public StoreFixture {};

// Wraps raw record bytes in a VectorStorage, the form FinalShot's record constructor reads.
VectorStorage recordOf(const QByteArray& bytes) {
  VectorStorage v;
  v.SetVString(bytes);
  return v;
}

// A full record of eight elements in field order: seconds, cursor x, cursor y, show-cursor flag,
// picture path, watermark flag, watermark position and watermark text. The path is a parameter so
// a test can pass a relative one.
QByteArray eightValues(const QByteArray& path) {
  using F = StoreFixture;
  return F::element("3250000000") + F::element("512") + F::element("384") + F::element("True") + F::element(path) +
         F::element("False") + F::element("2") + F::element("<date>, <time>");
}

// A full record round-trips exactly. A ninth value is read past and dropped when the record is
// written again. Seven values log "not enough data." and leave no valid date, no location and
// Scale 0, where a full record gives Scale 1.
TEST_F(FinalShotTest, RecordsOfSevenEightAndNineValues) {
  const QByteArray path = "/home/u/Image Cache/03250000000.pict";
  const QByteArray eight = eightValues(path);

  FinalShot shot(recordOf(eight));
  EXPECT_EQ(shot.MakeDataString(), eight);  // byte for byte
  EXPECT_EQ(shot.TotalSeconds(), 3250000000LL);
  EXPECT_EQ(shot.cursorX, 512);
  EXPECT_EQ(shot.cursorY, 384);
  EXPECT_TRUE(shot.DoShowCursor);
  EXPECT_EQ(shot.Location(), QString::fromUtf8(path));
  EXPECT_FALSE(shot.usewatermark);
  EXPECT_EQ(shot.watermarkpos, 2);
  EXPECT_EQ(shot.WatermarkString, "<date>, <time>");
  EXPECT_EQ(shot.Scale, 1);

  FinalShot nine(recordOf(eight + element("ignored")));
  EXPECT_EQ(nine.MakeDataString(), eight);

  // Seven values: cut the encoded length of the last element off the end of the eight.
  const QByteArray seven = eight.left(eight.size() - element("<date>, <time>").size());
  FinalShot short7(recordOf(seven));
  EXPECT_EQ(logCount("not enough data."), 1);
  EXPECT_FALSE(short7.capturedate.isValid());
  EXPECT_TRUE(short7.Location().isEmpty());
  EXPECT_EQ(short7.Scale, 0);
}

// Seconds, a path and a watermark with non-ASCII characters, and a negative cursor position all
// survive a write and a read.
TEST_F(FinalShotTest, RecordKeepsWholeSecondsAndOddText) {
  FinalShot shot;
  shot.SetDate(QDateTime::fromSecsSinceEpoch(1234567890));
  shot.imageloc = "/tmp/ä ö/x.pict";
  shot.WatermarkString = QString::fromUtf8("© «<date>»");
  shot.cursorX = -1280;
  FinalShot back(recordOf(shot.MakeDataString()));
  EXPECT_EQ(back.TotalSeconds(), 1234567890);
  EXPECT_EQ(back.Location(), shot.Location());
  EXPECT_EQ(back.WatermarkString, shot.WatermarkString);
  EXPECT_EQ(back.cursorX, -1280);
  // A relative path names nothing.
  EXPECT_TRUE(FinalShot(recordOf(eightValues("relative/x.pict"))).Location().isEmpty());
}

// The default constructor takes the watermark preferences and the clock's time but does not show
// the cursor even with showcursor set; the picture constructor does follow showcursor, and passing
// false keeps it from writing a file.
TEST_F(FinalShotTest, ConstructorsTakeTimeMouseAndPreferences) {
  PreferenceManager::SetPref("watermarkUsed", true);
  PreferenceManager::SetPref("watermarkpos", 3);
  PreferenceManager::SetPref("showcursor", true);
  FinalShot plain;
  EXPECT_FALSE(plain.DoShowCursor);
  EXPECT_TRUE(plain.usewatermark);
  EXPECT_EQ(plain.watermarkpos, 3);
  EXPECT_EQ(plain.cursorX, 512);
  EXPECT_EQ(plain.TotalSeconds(), clock.now);
  EXPECT_EQ(plain.Scale, 1);

  FinalShot fromPicture(picture(1), false);
  EXPECT_TRUE(fromPicture.DoShowCursor);
  EXPECT_EQ(fromPicture.GetRawImage(), picture(1));
  EXPECT_TRUE(fromPicture.Location().isEmpty());

  clock.now = 3300000000;
  // Adopting an existing file takes its path and the clock's time, not anything from the file.
  FinalShot adopted{QFileInfo("/somewhere/x.pict")};
  EXPECT_FALSE(adopted.DoShowCursor);
  EXPECT_EQ(adopted.TotalSeconds(), 3300000000);
  EXPECT_EQ(adopted.Location(), "/somewhere/x.pict");

  adopted.cursorX = 1300;
  // The offset is added: 1300 + -1280 = 20.
  adopted.OffsetCursorPos(-1280, 0);
  EXPECT_EQ(adopted.cursorX, 20);
}

// A file name is the seconds padded to eleven digits plus ".pict". When it is taken the suffixes
// 1, 2 and up to 99 are tried; with all of them taken NewFile gives an empty name, logs the
// safeguard and the save fails with a message.
TEST_F(FinalShotTest, FileNamesFromTheSecondsCountUpToTheSafeguard) {
  makeCache();
  auto shotAt = [&](int i) {
    auto shot = std::make_shared<FinalShot>(picture(i), false);
    shot->SetDate(QDateTime::fromSecsSinceEpoch(3250000000LL));
    return shot;
  };
  auto first = shotAt(0);
  ASSERT_TRUE(first->SaveImage());
  EXPECT_EQ(QFileInfo(first->Location()).fileName(), "03250000000.pict");
  auto second = shotAt(1);
  ASSERT_TRUE(second->SaveImage());
  EXPECT_EQ(QFileInfo(second->Location()).fileName(), "03250000000.pict1");
  // Taking suffixes 2 to 98 directly forces the third save onto 99, the last suffix tried.
  for (int n = 2; n <= 98; ++n) writeFile(cacheFolder() + "/03250000000.pict" + QString::number(n), "x");
  auto last = shotAt(99);
  ASSERT_TRUE(last->SaveImage());
  EXPECT_EQ(QFileInfo(last->Location()).fileName(), "03250000000.pict99");
  EXPECT_TRUE(messages.isEmpty());

  // With .pict through .pict99 all taken there is no name left.
  auto none = shotAt(100);
  EXPECT_TRUE(none->NewFile().isEmpty());
  EXPECT_EQ(logCount("safeguard engaged. freeze averted."), 1);
  EXPECT_FALSE(none->SaveImage());
  EXPECT_TRUE(none->Location().isEmpty());
  EXPECT_EQ(messages, QStringList{QString(kCaptureError) + " The shot could not be stored: no free file name in the image cache."});
  // A shot without a file is refused by the cache.
  EXPECT_FALSE(cache().AddItem(none));  // never reaches the cache
  EXPECT_EQ(cache().ItemCount(), 0);
}

// With neither a picture nor a file, SaveImage fails and only logs. The first non-null picture
// given with true is written; later pictures change only the copy in memory.
TEST_F(FinalShotTest, SavingWritesOnceAndTheFileNeverChanges) {
  makeCache();
  FinalShot nothing;
  EXPECT_FALSE(nothing.SaveImage());
  EXPECT_EQ(logCount("FinalShot doesn't have a raw image or a folderitem. Cannot Save."), 1);
  EXPECT_TRUE(messages.isEmpty());

  FinalShot shot;
  shot.SetImage(QImage(), true);  // nothing at all
  EXPECT_TRUE(shot.Location().isEmpty());
  shot.SetImage(picture(1), true);
  const QString path = shot.Location();
  ASSERT_FALSE(path.isEmpty());
  const QByteArray written = readFile(path);
  EXPECT_TRUE(shot.SaveImage());
  shot.SetImage(picture(2), true);  // memory only
  EXPECT_EQ(shot.Location(), path);
  EXPECT_EQ(readFile(path), written);
  EXPECT_EQ(shot.GetRawImage(), picture(2));
  // The file still holds the first picture while memory holds the second.
  EXPECT_EQ(PictureFile::Read(path), picture(1));
}

// A write failure leaves no file, keeps the picture in memory and adds the system's text for the
// errno to the capture message.
TEST_F(FinalShotTest, AFailedWriteIsReportedWithTheSystemsReasonAndLeavesNoFile) {
  makeCache();
  // A full disk: the message keeps its text and adds the system's reason.
  {
    // Caps the size of any file written while it lives, so the write fails with EFBIG; the braces
    // end the cap before the next case.
    FileSizeLimit full(100);
    auto shot = std::make_shared<FinalShot>(picture(2), true);
    EXPECT_TRUE(shot->Location().isEmpty());
  }
  EXPECT_EQ(messages, QStringList{QString(kCaptureError) + " The shot could not be stored: " +
                                  QString::fromLocal8Bit(std::strerror(EFBIG)) + "."});
  EXPECT_EQ(QDir(cacheFolder()).entryList({"*.pict*"}, QDir::Files), QStringList());
  messages.clear();
  // A file where the folder should be: every write into it fails, even for root.
  ASSERT_TRUE(QDir(cacheFolder()).removeRecursively());
  // A plain file at the folder's path makes any write into it fail with ENOTDIR.
  writeFile(cacheFolder(), "in the way");
  auto shot = std::make_shared<FinalShot>(picture(1), true);
  EXPECT_TRUE(shot->Location().isEmpty());
  EXPECT_TRUE(logHas("FinalShot.SaveImage: could not write"));
  const QStringList notDirectory{QString(kCaptureError) + " The shot could not be stored: " +
                                 QString::fromLocal8Bit(std::strerror(ENOTDIR)) + "."};
  EXPECT_EQ(messages, notDirectory);
  EXPECT_FALSE(cache().AddItem(shot));
  EXPECT_EQ(shot->GetRawImage(), picture(1));  // the picture is not lost
  // Post-processing tries the save again: the user is not told twice.
  PreferenceManager::SetPref("PPAddToCache", true);
  PreferenceManager::SetPref("PPCopyToClipboard", false);
  PreferenceManager::SetPref("PPFunction", 0);
  // Adding to the cache during processing tries the save again; the unchanged messages show the
  // second failure is not shown to the user.
  GlobalCapture::ProcessImage(shot, true);
  EXPECT_EQ(messages, notDirectory);
}

// No file logs "No File Referenced" and a file that is not a picture logs "Empty File"; both give
// null raw and processed pictures. A premultiplied picture reads back as plain ARGB32 with the
// same pixels.
TEST_F(FinalShotTest, RawPictureLoadsFromTheFileOrSaysWhy) {
  FinalShot none;
  EXPECT_TRUE(none.GetRawImage().isNull());
  EXPECT_EQ(logCount("Cannot load picture (No File Referenced)"), 1);

  const QString text = xdg.root() + "/words.pict";
  writeFile(text, "not a picture");
  FinalShot bad{QFileInfo(text)};
  EXPECT_TRUE(bad.GetRawImage().isNull());
  EXPECT_EQ(logCount("Error loading picture (Empty File)"), 1);
  EXPECT_TRUE(bad.GetProcessedImage().isNull());

  // Its thumbnail is white rather than a failure.
  const QImage thumb = bad.GetThumbnail(16);
  ASSERT_EQ(thumb.size(), QSize(16, 16));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(thumb.pixel(x, y), qRgb(255, 255, 255));

  const QString good = xdg.root() + "/good.pict";
  QImage argb = picture(3).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_TRUE(PictureFile::Write(argb, good));
  FinalShot loaded{QFileInfo(good)};
  const QImage raw = loaded.GetRawImage();
  EXPECT_EQ(raw.depth(), 32);
  EXPECT_EQ(raw, picture(3).convertToFormat(QImage::Format_ARGB32));
}

// Only the last thumbnail size is kept: asking for 64 again gives the same cached picture, but
// after 48 it is built again, with a new cache key and the same pixels. A 200 by 100 shot is
// letterboxed, so the corner is white.
TEST_F(FinalShotTest, ThumbnailIsBuiltOncePerSize) {
  FinalShot shot(picture(1, 200, 100), false);
  const QImage a = shot.GetThumbnail(64);
  EXPECT_EQ(a.size(), QSize(64, 64));
  EXPECT_EQ(shot.GetThumbnail(64).cacheKey(), a.cacheKey());
  const QImage b = shot.GetThumbnail(48);
  EXPECT_EQ(b.size(), QSize(48, 48));
  const QImage c = shot.GetThumbnail(64);
  EXPECT_NE(c.cacheKey(), a.cacheKey());
  EXPECT_EQ(c, a);
  EXPECT_EQ(c.pixel(0, 0), qRgb(255, 255, 255));  // letterboxed on white
}

// A shot larger than its thumbnail in one direction only is shrunk with its shape kept, at a
// device-pixel ratio of 1 and of 2 alike; one smaller in both keeps its size. Boxes are in the
// thumbnail's device pixels.
TEST_F(FinalShotTest, ThumbnailShrinksAShotTooLargeInEitherDirection) {
  // Each case gives a picture size, a device-pixel ratio and the box of drawn pixels. A 40 by 30
  // shot is centred unscaled at ((64 - 40) / 2, (64 - 30) / 2) = (12, 17); 256 by 16 shrinks by 64
  // / 256 to 64 by 4 at y 30; ratio 2 doubles every number.
  const struct {
    QSize picture;
    qreal ratio;
    QRect drawn;
  } cases[] = {
      {{40, 30}, 1, {12, 17, 40, 30}},   {{40, 30}, 2, {24, 34, 80, 60}},
      {{256, 16}, 1, {0, 30, 64, 4}},    {{256, 16}, 2, {0, 60, 128, 8}},
      {{16, 256}, 1, {30, 0, 4, 64}},    {{16, 256}, 2, {60, 0, 8, 128}},
      {{512, 256}, 1, {0, 16, 64, 32}},  {{512, 256}, 2, {0, 32, 128, 64}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture.width()) + "x" + std::to_string(c.picture.height()) + " at ratio " +
                 std::to_string(c.ratio));
    QImage picture(c.picture, QImage::Format_RGB32);
    picture.fill(qRgb(20, 40, 160));
    FinalShot shot(picture, false);
    const QImage thumb = shot.GetThumbnail(64, c.ratio);
    ASSERT_EQ(thumb.size(), QSize(64, 64) * c.ratio);
    EXPECT_EQ(InkBox(thumb), c.drawn);
  }
}

// The cursor is drawn first, so scaling 0.5 turns the 4-pixel mark at (80, 80) into 2 pixels at
// (40, 40) and leaves (43, 43) green. The watermark comes last at its natural size: at position 1
// the label runs from x 5 for the text's advance plus 8 pixels.
TEST_F(FinalShotTest, ProcessedPictureAppliesCursorThenScaleThenWatermark) {
  // thecursor is global and shared with other tests, so it is put back at the end.
  const QImage savedCursor = GlobalCapture::thecursor;
  QImage cursor(4, 4, QImage::Format_ARGB32);
  cursor.fill(qRgba(255, 0, 0, 255));
  GlobalCapture::thecursor = cursor;
  QImage green(100, 100, QImage::Format_RGB32);
  green.fill(qRgb(0, 200, 0));

  FinalShot shot(green, false);
  shot.DoShowCursor = true;
  shot.SetMousePos(80, 80);
  shot.SetScale(0.5);
  shot.usewatermark = true;
  shot.watermarkpos = 1;
  shot.WatermarkString = "W";
  const QImage out = shot.GetProcessedImage();
  ASSERT_EQ(out.size(), QSize(50, 50));
  EXPECT_GT(qRed(out.pixel(40, 40)), 200);          // the mark was scaled with the picture
  EXPECT_EQ(out.pixel(43, 43), qRgb(0, 200, 0));     // 4 pixels became 2
  const QFontMetrics m(GlobalCapture::WatermarkFont());
  const int labelWidth = m.horizontalAdvance("W") + 1 + 7;
  EXPECT_NE(out.pixel(5 + labelWidth - 1, 5), qRgb(0, 200, 0));  // the label keeps its natural size
  EXPECT_EQ(out.pixel(5 + labelWidth, 5), qRgb(0, 200, 0));
  EXPECT_EQ(shot.GetRawImage(), green);  // the kept picture is never drawn on

  // Each call draws again from the current settings and gives its own picture, so text changes
  // show at once and editing one result leaves the next untouched.
  shot.SetScale(1);
  shot.DoShowCursor = false;
  const QImage first = shot.GetProcessedImage();
  shot.WatermarkString = "Changed text";
  const QImage second = shot.GetProcessedImage();
  EXPECT_NE(first, second);
  QImage third = shot.GetProcessedImage();
  third.setPixel(0, 0, qRgb(1, 2, 3));  // distinct pictures: changing one leaves the others
  EXPECT_NE(shot.GetProcessedImage().pixel(0, 0), qRgb(1, 2, 3));
  shot.usewatermark = false;
  EXPECT_EQ(shot.GetProcessedImage(), green);
  GlobalCapture::thecursor = savedCursor;
}

// Delete moves the file into the trash under its own name; a second Delete finds no file and
// returns false.
TEST_F(FinalShotTest, DeleteMovesTheFileToTheTrash) {
  makeCache();
  FinalShot shot(picture(1), true);
  const QString path = shot.Location();
  ASSERT_TRUE(QFile::exists(path));
  EXPECT_TRUE(shot.Delete());
  EXPECT_EQ(logCount("finalShot.delete()"), 1);
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(QFile::exists(xdg.trashFiles() + "/" + QFileInfo(path).fileName()));
  EXPECT_FALSE(shot.Delete());  // nothing left to move: reported, not taken as done
}

// Saved pictures live in the bounded cache; a dropped one comes back from its file unchanged.
TEST_F(FinalShotTest, DroppedPicturesReloadTheSame) {
  // With room for two pictures' bytes, six saved shots stay within the bound, each dropped picture
  // reloads equal to the original, and releasing the shots empties the cache.
  makeCache();
  const qint64 one = picture(0).sizeInBytes();
  RawPictureCache::Instance().SetLimit(2 * one);
  std::vector<std::shared_ptr<FinalShot>> shots;
  for (int i = 0; i < 6; ++i) {
    clock.now += 1;
    shots.push_back(std::make_shared<FinalShot>(picture(i), true));
    ASSERT_FALSE(shots.back()->Location().isEmpty());
    EXPECT_LE(RawPictureCache::Instance().Bytes(), 2 * one);
  }
  EXPECT_EQ(RawPictureCache::Instance().Count(), 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(shots[size_t(i)]->GetRawImage(), picture(i)) << i;
  EXPECT_LE(RawPictureCache::Instance().Bytes(), 2 * one);
  shots.clear();
  EXPECT_EQ(RawPictureCache::Instance().Count(), 0);  // a shot takes its picture with it
}

// Whatever the byte bound, only the newest shot and the one being looked at stay in memory.
TEST_F(FinalShotTest, OnlyTheNewestAndTheViewedPictureStay) {
  // After a preview of the first shot and the arrival of a third, the cache holds kMaxPictures
  // pictures and its byte total is unchanged.
  makeCache();
  std::vector<std::shared_ptr<FinalShot>> shots;
  for (int i = 0; i < 2; ++i) {
    clock.now += 1;
    shots.push_back(std::make_shared<FinalShot>(picture(i), true));
  }
  const uint64_t bytesBefore = RawPictureCache::Instance().Bytes();
  // The browser previews the first shot, then a new shot arrives.
  EXPECT_EQ(shots[0]->GetRawImage(), picture(0));
  clock.now += 1;
  shots.push_back(std::make_shared<FinalShot>(picture(2), true));
  EXPECT_EQ(RawPictureCache::Instance().Count(), RawPictureCache::kMaxPictures);
  EXPECT_EQ(RawPictureCache::Instance().Bytes(), qint64(bytesBefore));
  // The previewed one is still kept: reading it again does not go to its file.
  QFile::remove(shots[0]->Location());
  EXPECT_EQ(shots[0]->GetRawImage(), picture(0));
  // The dropped one reloads from its file.
  EXPECT_EQ(shots[1]->GetRawImage(), picture(1));
}
}  // namespace
