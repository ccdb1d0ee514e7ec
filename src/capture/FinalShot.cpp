#include "capture/FinalShot.h"

#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "capture/PicTools.h"
#include "capture/RawPictureCache.h"
#include "platform/Clock.h"
#include "platform/desktop/FreeFileName.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/pictures/PictureFile.h"
#include "platform/ScreenGrabber.h"
#include "platform/desktop/ThumbnailCache.h"
#include "platform/desktop/Trash.h"
#include "platform/ValueText.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"
#include "shell/VectorStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QThreadPool>
#include <QTimeZone>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {
// One capture second offers the base name plus these many numbered alternatives.
constexpr int kNameSafeguard = 100;
// How long preparing a page of thumbnails may start new work.
constexpr std::chrono::seconds kPrepareDeadline{2};
// Capture times in a record beyond about 30,000 years either way are damage, not dates.
constexpr double kMaxRecordSeconds = 1e12;

uint64_t nextCacheKey() {
  static uint64_t next = 0;
  return ++next;
}

// Pictures are kept at 32 bits per pixel, in the form a reload from the file gives.
QImage as32Bit(const QImage& picture) {
  if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32)
    return picture;
  return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

QString prefText(const char* key) {
  return QString::fromUtf8(ValueText::ToText(PreferenceManager::GetPref(QLatin1String(key))));
}

QObject* control(const QObject& dialog, const char* name) {
  QObject* found = dialog.findChild<QObject*>(QLatin1String(name));
  if (!found) RunTools::DebugWrite(QStringLiteral("FinalShot: the dialog has no control ") + QLatin1String(name));
  return found;
}
}  // namespace

FinalShot::FinalShot() : cacheKey_(nextCacheKey()) { DefaultInitializer(); }

FinalShot::FinalShot(const VectorStorage& record, bool* damaged) : cacheKey_(nextCacheKey()) {
  if (record.Elements.size() < 8) {
    RunTools::DebugWrite(QStringLiteral("not enough data."));
    return;
  }
  // The record sets the mouse position and the watermark itself: the defaults are not read, since
  // asking the display and the preferences for them 100,000 times at start-up would only slow the
  // load.
  SetScale(1);
  const QList<QVariant>& v = record.Elements;
  // Whole seconds: a fraction written by anything else is dropped the same way everywhere.
  const double seconds = ValueText::ToDouble(v[0]);
  if (std::fabs(seconds) < kMaxRecordSeconds) {
    capturedate = QDateTime::fromSecsSinceEpoch(int64_t(std::floor(seconds)), QTimeZone::utc());
  } else {
    capturedate = QDateTime::fromSecsSinceEpoch(Clock::Current().Seconds(), QTimeZone::utc());
    if (damaged) *damaged = true;
  }
  cursorX = ValueText::ToInt(v[1]);
  cursorY = ValueText::ToInt(v[2]);
  DoShowCursor = ValueText::ToBool(v[3]);
  const QString path = QFile::decodeName(ValueText::ToText(v[4]));
  imageloc = !path.isEmpty() && QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
  usewatermark = ValueText::ToBool(v[5]);
  watermarkpos = ValueText::ToInt(v[6]);
  WatermarkString = PreferenceManager::BoundWatermark(QString::fromUtf8(ValueText::ToText(v[7])));
}

FinalShot::FinalShot(const QImage& picture, bool save) : cacheKey_(nextCacheKey()) {
  DefaultInitializer();
  DoShowCursor = ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("showcursor")));
  readWatermarkPrefs();
  if (!picture.isNull()) pinnedRaw_ = as32Bit(picture);
  if (save) SaveImage();
}

FinalShot::FinalShot(const QFileInfo& file) : cacheKey_(nextCacheKey()) {
  DefaultInitializer();
  DoShowCursor = false;
  readWatermarkPrefs();
  imageloc = file.absoluteFilePath();
}

FinalShot::~FinalShot() {
  RawPictureCache::Instance().Remove(cacheKey_);
  RawPictureCache::Thumbnails().Remove(cacheKey_);
}

void FinalShot::readWatermarkPrefs() {
  usewatermark = ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("watermarkUsed")));
  WatermarkString = PreferenceManager::BoundWatermark(prefText("watermarkText"));
  watermarkpos = ValueText::ToInt(PreferenceManager::GetPref(QStringLiteral("watermarkpos")));
}

void FinalShot::DefaultInitializer(bool readMouse) {
  readWatermarkPrefs();
  if (readMouse) {
    const QPoint mouse = ScreenGrabber::Current().MousePosition();
    SetMousePos(mouse.x(), mouse.y());
  }
  capturedate = QDateTime::fromSecsSinceEpoch(Clock::Current().Seconds(), QTimeZone::utc());
  SetScale(1);
}

QImage FinalShot::GetProcessedImage() {
  const QImage raw = GetRawImage();
  if (raw.isNull()) return QImage();
  // Implicit sharing: drawing below detaches, so the kept raw picture is never drawn on, and an
  // unmarked shot costs no copy.
  QImage picture = raw;
  if (DoShowCursor) {
    QPainter g(&picture);
    GlobalCapture::AddMouseMark(&g, cursorX, cursorY);
  }
  if (Scale != 1) {
    const int w = ValueText::Whole(picture.width() * Scale);
    const int h = ValueText::Whole(picture.height() * Scale);
    if (w <= 0 || h <= 0) {
      RunTools::DebugWrite(QStringLiteral("FinalShot: scale %1 leaves no picture").arg(Scale));
      return QImage();
    }
    picture = picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  if (usewatermark) GlobalCapture::AddWatermark(picture, WatermarkString, watermarkpos, capturedate);
  return picture;
}

QByteArray FinalShot::MakeDataString() const {
  const int64_t seconds = TotalSeconds();
  RecordMemo& m = record_;
  if (m.valid && m.seconds == seconds && m.x == cursorX && m.y == cursorY && m.showCursor == DoShowCursor &&
      m.location == imageloc && m.watermark == usewatermark && m.position == watermarkpos &&
      m.text == WatermarkString)
    return m.bytes;
  VectorStorage record;
  record.Append(double(TotalSeconds()));
  record.Append(cursorX);
  record.Append(cursorY);
  record.Append(DoShowCursor);
  record.Append(QFile::encodeName(imageloc));
  record.Append(usewatermark);
  record.Append(watermarkpos);
  record.Append(WatermarkString.toUtf8());
  m = RecordMemo{true, seconds, cursorX, cursorY, watermarkpos, DoShowCursor, usewatermark, imageloc,
                 WatermarkString, record.GetVString()};
  return m.bytes;
}

void FinalShot::SetImage(const QImage& picture, bool save) {
  if (picture.isNull()) return;
  // Once a file exists the picture in memory may differ from it, so it can no longer be dropped.
  pinnedRaw_ = as32Bit(picture);
  RawPictureCache::Instance().Remove(cacheKey_);
  if (save) SaveImage();
}

void FinalShot::SetDate(const QDateTime& date) {
  capturedate = date.isValid() ? QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), QTimeZone::utc()) : QDateTime();
}

void FinalShot::SetMousePos(int32_t x, int32_t y) {
  cursorX = x;
  cursorY = y;
}

bool FinalShot::Delete() {
  RunTools::DebugWrite(QStringLiteral("finalShot.delete()"));
  if (imageloc.isEmpty()) {
    RunTools::DebugWrite(QStringLiteral("finalShot.delete(): the shot has no picture file"));
    return false;
  }
  if (!Trash::MoveToTrash(imageloc)) {
    RunTools::DebugWrite(QStringLiteral("finalShot.delete(): could not move ") + imageloc +
                         QStringLiteral(" to the Trash"));
    return false;
  }
  return true;
}

QString FinalShot::ShownName() const {
  if (!capturedate.isValid()) return QStringLiteral("a shot without a capture date");
  const QDateTime local = capturedate.toLocalTime();
  // Seconds too: shots taken within a minute are told apart.
  return QStringLiteral("the shot taken %1 at %2")
      .arg(QLocale::system().toString(local.date(), QLocale::ShortFormat), local.time().toString(QStringLiteral("HH:mm:ss")));
}

void FinalShot::FillFields(QObject& dialog) const {
  if (QObject* c = control(dialog, "datetext"))
    c->setProperty("text", QLocale::system().toString(capturedate.toLocalTime().date(), QLocale::ShortFormat));
  if (QObject* c = control(dialog, "EditField2"))
    c->setProperty("text", QStringLiteral("%1, %2").arg(cursorX).arg(cursorY));
  if (QObject* c = control(dialog, "CheckBox1")) c->setProperty("checked", DoShowCursor);
  if (QObject* c = control(dialog, "PopupMenu1")) c->setProperty("currentIndex", watermarkpos);
  if (QObject* c = control(dialog, "EditField3")) c->setProperty("text", WatermarkString);
  if (QObject* c = control(dialog, "CheckBox2")) c->setProperty("checked", usewatermark);
}

void FinalShot::ReadFields(const QObject& dialog) {
  if (QObject* c = control(dialog, "EditField2")) {
    const QList<QByteArray> fields = c->property("text").toString().toUtf8().split(',');
    cursorX = ValueText::ToInt(fields.value(0));
    cursorY = ValueText::ToInt(fields.value(1));
  }
  if (QObject* c = control(dialog, "CheckBox1")) DoShowCursor = c->property("checked").toBool();
  if (QObject* c = control(dialog, "PopupMenu1")) watermarkpos = c->property("currentIndex").toInt();
  if (QObject* c = control(dialog, "EditField3"))
    WatermarkString = PreferenceManager::BoundWatermark(c->property("text").toString());
  if (QObject* c = control(dialog, "CheckBox2")) usewatermark = c->property("checked").toBool();
}

QImage FinalShot::GetRawImage() {
  if (!pinnedRaw_.isNull()) return pinnedRaw_;
  RawPictureCache& cache = RawPictureCache::Instance();
  QImage kept = cache.Get(cacheKey_);
  if (!kept.isNull()) return kept;
  if (imageloc.isEmpty() || !QFileInfo::exists(imageloc)) {
    RunTools::DebugWrite(QStringLiteral("Cannot load picture (No File Referenced)"));
    return QImage();
  }
  QString why;
  const QImage loaded = PictureFile::Read(imageloc, &why);
  if (loaded.isNull()) {
    RunTools::DebugWrite(QStringLiteral("Error loading picture (Empty File)"));
    RunTools::DebugWrite(imageloc + QStringLiteral(": ") + why);
    return QImage();
  }
  cache.Put(cacheKey_, loaded);
  return loaded;
}

void FinalShot::OffsetCursorPos(int32_t dx, int32_t dy) {
  cursorX += dx;
  cursorY += dy;
}

QImage FinalShot::GetThumbnail(int32_t size, qreal ratio) {
  if (size <= 0 || ratio <= 0) return QImage();
  const int32_t side = deviceSide(size, ratio);
  RawPictureCache& thumbnails = RawPictureCache::Thumbnails();
  const QImage kept = thumbnails.Get(cacheKey_);
  if (kept.width() == side && kept.devicePixelRatio() == ratio) return kept;
  QImage source;
  if (fromFileThumbnail()) source = fileThumbnail(imageloc, side, RawPictureCache::Instance().Get(cacheKey_));
  if (source.isNull()) source = GetRawImage();
  const QImage thumb = squareThumbnail(source, size, ratio);
  thumbnails.Put(cacheKey_, thumb);
  return thumb;
}

void FinalShot::PrepareThumbnails(const std::vector<std::shared_ptr<FinalShot>>& shots, int32_t size, qreal ratio) {
  struct Job {
    FinalShot* shot;
    QString file;
    QImage inMemory;
    QImage source;
  };
  if (size <= 0 || ratio <= 0) return;
  const int32_t side = deviceSide(size, ratio);
  std::vector<Job> jobs;
  for (const auto& shot : shots) {
    if (!shot || !shot->fromFileThumbnail()) continue;
    const QImage kept = RawPictureCache::Thumbnails().Get(shot->cacheKey_);
    if (kept.width() == side && kept.devicePixelRatio() == ratio) continue;
    jobs.push_back(Job{shot.get(), shot->imageloc, RawPictureCache::Instance().Get(shot->cacheKey_), QImage()});
  }
  if (jobs.size() < 2) return;
  // Only files and pictures are touched on the workers; the stores in memory stay on this thread.
  // Each job reads bounded regular files only; past the deadline no new one starts, so this thread
  // waits at most that long plus one job per worker. Shots left over are done when drawn.
  std::atomic<size_t> next{0};
  const auto deadline = std::chrono::steady_clock::now() + kPrepareDeadline;
  const auto work = [&] {
    for (size_t i = next++; i < jobs.size() && std::chrono::steady_clock::now() < deadline; i = next++)
      jobs[i].source = fileThumbnail(jobs[i].file, side, jobs[i].inMemory);
  };
  const size_t workers = std::min<size_t>(jobs.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (size_t i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  for (const Job& job : jobs)
    if (!job.source.isNull())
      RawPictureCache::Thumbnails().Put(job.shot->cacheKey_, squareThumbnail(job.source, size, ratio));
}

void FinalShot::StoreThumbnailsSoon(const std::vector<std::shared_ptr<FinalShot>>& shots, int32_t size,
                                    qreal ratio) {
  if (size <= 0 || ratio <= 0) return;
  QStringList files;
  for (const auto& shot : shots)
    if (shot && shot->fromFileThumbnail()) files.append(shot->imageloc);
  if (files.isEmpty()) return;
  const int32_t side = deviceSide(size, ratio);
  // Files and the store only: nothing of the event thread's is touched on the worker.
  QThreadPool::globalInstance()->start([files, side] {
    for (const QString& file : files) fileThumbnail(file, side, QImage());
  });
}

bool FinalShot::fromFileThumbnail() const { return pinnedRaw_.isNull() && !imageloc.isEmpty(); }

int32_t FinalShot::deviceSide(int32_t size, qreal ratio) { return int32_t(std::ceil(size * ratio)); }

QImage FinalShot::fileThumbnail(const QString& file, int32_t side, const QImage& inMemory) {
  // The desktop's stored thumbnail of the file spares decoding the whole picture. When one must be
  // made, the picture is decoded without entering RawPictureCache, so that browsing thousands of
  // shots does not push out the pictures in use.
  return ThumbnailCache::Get(file, side, [&] { return inMemory.isNull() ? PictureFile::Read(file) : inMemory; });
}

QImage FinalShot::squareThumbnail(const QImage& source, int32_t size, qreal ratio) {
  const int32_t side = deviceSide(size, ratio);
  QImage thumb(side, side, QImage::Format_RGB32);
  QPainter g(&thumb);
  if (ratio != 1 && !source.isNull()) {
    // The layout of a ratio of 1 in finer pixels: a picture smaller than the thumbnail keeps its
    // natural size in the strip's units, a larger one is shrunk to fit with its aspect.
    g.fillRect(0, 0, side, side, Qt::white);
    const bool small = source.width() < size && source.height() < size;
    const QSize target = small ? (QSizeF(source.size()) * ratio).toSize()
                               : source.size().scaled(side, side, Qt::KeepAspectRatio);
    g.setRenderHint(QPainter::SmoothPixmapTransform, true);
    g.drawImage(QRect(QPoint((side - target.width()) / 2, (side - target.height()) / 2), target), source);
  } else {
    // A picture that cannot be loaded leaves the thumbnail white, as DrawThumbnail fills it.
    PicTools::DrawThumbnail(source, g);
  }
  g.end();
  thumb.setDevicePixelRatio(ratio);
  return thumb;
}

void FinalShot::SetScale(double factor) { Scale = factor; }

bool FinalShot::SaveImage() {
  if (!imageloc.isEmpty()) return true;
  if (pinnedRaw_.isNull()) {
    RunTools::DebugWrite(QStringLiteral("FinalShot doesn't have a raw image or a folderitem. Cannot Save."));
    return false;
  }
  auto failed = [this](const QString& line, const QString& why) {
    RunTools::DebugWrite(line);
    // Post-processing saves again a shot its capture could not save: one message is enough.
    if (!saveFailureShown_)
      MessageBoxes::Show(GlobalCapture::CaptureErrorMessage() + QStringLiteral(" The shot could not be stored: %1.").arg(why));
    saveFailureShown_ = true;
    return false;
  };
  const QString path = NewFile();
  if (path.isEmpty())
    return failed(QStringLiteral("FinalShot.SaveImage: no free file name; the shot was not saved"),
                  QStringLiteral("no free file name in the image cache"));
  QString why;
  if (!PictureFile::Write(pinnedRaw_, path, &why))
    return failed(QStringLiteral("FinalShot.SaveImage: could not write ") + path + QStringLiteral(": ") + why, why);
  imageloc = path;
  // The file now holds exactly this picture, so memory may give it up and reload it later.
  RawPictureCache::Instance().Put(cacheKey_, pinnedRaw_);
  pinnedRaw_ = QImage();
  return true;
}

QString FinalShot::NewFile() const {
  if (!capturedate.isValid()) {
    RunTools::DebugWrite(QStringLiteral("FinalShot.NewFile: the shot has no capture date"));
    return QString();
  }
  if (!GlobalCapture::GlobalCache || GlobalCapture::GlobalCache->StorageFolder().isEmpty()) {
    RunTools::DebugWrite(QStringLiteral("FinalShot.NewFile: there is no image cache folder"));
    return QString();
  }
  const QDir folder(GlobalCapture::GlobalCache->StorageFolder());
  const QString base = QStringLiteral("%1.pict").arg(TotalSeconds(), 11, 10, QLatin1Char('0'));
  const QString candidate = FreeFileName(
      [&](int n) { return folder.filePath(n == 0 ? base : base + QString::number(n)); }, kNameSafeguard);
  if (candidate.isEmpty()) RunTools::DebugWrite(QStringLiteral("safeguard engaged. freeze averted."));
  return candidate;
}

int64_t FinalShot::TotalSeconds() const {
  return capturedate.isValid() ? int64_t(capturedate.toSecsSinceEpoch()) : 0;
}
