#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QFileInfo;
class QObject;
class VectorStorage;

// One screenshot: its picture file in the image cache folder, its capture time, and the settings
// that turn the unchanged picture into the one the user gets (cursor mark, scale, watermark).
// Shots are shared: std::shared_ptr<FinalShot>.
//
// The picture in memory: a shot without a file (or whose picture was replaced after saving)
// holds its picture itself; a saved shot keeps it in the bounded RawPictureCache, from which it
// may be dropped and is then loaded again from the file, which never changes.
class FinalShot {
public:
  // A shot with the current preferences, time and mouse position, no picture and no file.
  FinalShot();
  // A shot from its record (MakeDataString). Fewer than eight values: logs "not enough data."
  // and leaves the shot empty (no date, no file, scale 0). A capture time beyond any date
  // leaves the current time and sets damaged (when given).
  explicit FinalShot(const VectorStorage& record, bool* damaged = nullptr);
  // A shot of the picture; the cursor mark follows the preference "showcursor". With save the
  // picture file is written at once.
  FinalShot(const QImage& picture, bool save);
  // A shot adopted from a picture file: the current time and mouse position, no cursor mark.
  explicit FinalShot(const QFileInfo& file);
  ~FinalShot();
  FinalShot(const FinalShot&) = delete;
  FinalShot& operator=(const FinalShot&) = delete;

  // A new picture on every call: the unprocessed picture with the cursor mark, the scale and the
  // watermark applied, in that order. Null when the picture cannot be had.
  QImage GetProcessedImage();
  // The shot record: eight length-prefixed texts (see VectorStorage).
  QByteArray MakeDataString() const;
  // A null picture changes nothing. The thumbnail is left as it is; the file is not rewritten.
  void SetImage(const QImage& picture, bool save);
  // The capture time becomes the given one, in whole seconds.
  void SetDate(const QDateTime& date);
  void SetMousePos(int32_t x, int32_t y);
  // Moves the picture file to the Trash; the shot in memory is unchanged. False (and logged) when
  // the shot has no file or the move failed.
  bool Delete();
  // The picture file's absolute path; empty when the shot has none.
  QString Location() const { return imageloc; }
  // The shot as messages name it to the user, by what the program shows of it: its capture date
  // (as Picture Settings shows it) and time, "the shot taken <date> at <time>". The cache's file
  // name means nothing to the user.
  QString ShownName() const;
  // Writes the settings into the picture-properties dialog's controls, found by name.
  void FillFields(QObject& dialog) const;
  // Reads the dialog's controls back into the settings. Nothing is saved.
  void ReadFields(const QObject& dialog);
  // The unprocessed picture: loaded from the file when not in memory. Null (and logged) when
  // there is no file or it is not a picture.
  QImage GetRawImage();
  void OffsetCursorPos(int32_t dx, int32_t dy);
  // The square thumbnail of side size, kept in the bounded RawPictureCache::Thumbnails() until
  // another size is asked for or it is the least recently used. A saved shot's thumbnail is made
  // from the desktop's thumbnail store, which it fills when needed. A shot whose picture cannot
  // be loaded gives a white thumbnail.
  // At a device-pixel ratio other than 1 the square has size * ratio pixels, showing what the
  // thumbnail of side size shows at a ratio of 1 in finer detail.
  QImage GetThumbnail(int32_t size, qreal ratio = 1);
  // Makes the missing thumbnails of side size of these shots at once, on several threads, so that
  // the GetThumbnail calls that follow find them. Only saved shots are prepared; others are left
  // to GetThumbnail.
  static void PrepareThumbnails(const std::vector<std::shared_ptr<FinalShot>>& shots, int32_t size,
                                qreal ratio = 1);
  // Fills the desktop's thumbnail store for these saved shots on a worker thread and returns at
  // once, so a later PrepareThumbnails reads small stored thumbnails instead of whole pictures.
  static void StoreThumbnailsSoon(const std::vector<std::shared_ptr<FinalShot>>& shots, int32_t size,
                                  qreal ratio = 1);
  void SetScale(double factor);
  // Writes the unprocessed picture to a new file in the image cache folder when the shot has none.
  // True when the shot has its file. A failed write, or no free name, is logged, shown as the
  // capture-error message, and leaves the shot without a file.
  bool SaveImage();
  // A free name in the image cache folder: the capture seconds as eleven digits and ".pict", then
  // that name followed by 1 to 99. Empty when all are taken, or there is no cache folder or date.
  QString NewFile() const;
  // The capture time as whole seconds since 1970-01-01 UTC; 0 without a date.
  int64_t TotalSeconds() const;

  QString imageloc;
  // Held in UTC so that its seconds count costs no time-zone lookup; shown with toLocalTime().
  QDateTime capturedate;
  bool usewatermark = false;
  bool DoShowCursor = false;
  int32_t cursorX = 0;
  int32_t cursorY = 0;
  QString WatermarkString;
  int32_t watermarkpos = 0;
  double Scale = 0;

private:
  void DefaultInitializer(bool readMouse = true);
  // True when the thumbnail comes from the picture file (the picture in memory is the file's).
  bool fromFileThumbnail() const;
  // The file's thumbnail from the desktop's store, made from inMemory or the file when missing.
  // Safe on any thread.
  static QImage fileThumbnail(const QString& file, int32_t side, const QImage& inMemory);
  static QImage squareThumbnail(const QImage& source, int32_t size, qreal ratio);
  static int32_t deviceSide(int32_t size, qreal ratio);
  void readWatermarkPrefs();

  // The last record made and the values it was made from: the index is rewritten whole after
  // every new shot, and most records have not changed since.
  struct RecordMemo {
    bool valid = false;
    int64_t seconds = 0;
    int32_t x = 0, y = 0, position = 0;
    bool showCursor = false, watermark = false;
    QString location, text;
    QByteArray bytes;
  };
  mutable RecordMemo record_;

  // The picture when it cannot be dropped: no file yet, or replaced after the file was written.
  QImage pinnedRaw_;
  // This shot's key in RawPictureCache.
  uint64_t cacheKey_;
  // A failed save is shown once; saving is tried again later without a second message.
  bool saveFailureShown_ = false;
};
