#include "platform/desktop/ThumbnailCache.h"

#include "platform/pictures/PictureFile.h"
#include "platform/desktop/StoredFile.h"
#include "platform/desktop/UserFolders.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace ThumbnailCache {
namespace {
const char* const kUriKey = "Thumb::URI";
const char* const kMTimeKey = "Thumb::MTime";

QString flavourFolder(Flavour flavour) {
  return Folder() + (flavour == Flavour::Large ? QStringLiteral("/large") : QStringLiteral("/normal"));
}

// Seconds since 1970 of the file's last change; -1 when it cannot be read.
qint64 modifiedSeconds(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return -1;
  return info.fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch();
}

// Ours and writable by nobody else: another user could otherwise read our thumbnails or put
// FIFOs and links at their names. A link to such a folder is as good as the folder.
bool isPrivateFolder(const QString& dir) {
  struct stat st {};
  if (::stat(QFile::encodeName(dir).constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The store's folders are private to the user, as the thumbnail rules ask: missing ones are made
// so (0700), and existing ones are used only when they are private.
bool makeFolder(const QString& folder) {
  const QString root = Folder();
  for (const QString& dir : {root, folder}) {
    const QByteArray name = QFile::encodeName(dir);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
      // The cache folder itself may be missing too: private as well, as the desktop's rules ask.
      if (errno != ENOENT || !UserFolders::MakeFolder(QFileInfo(dir).path()) || ::mkdir(name.constData(), 0700) != 0)
        return false;
    }
    if (!isPrivateFolder(dir)) return false;
  }
  return true;
}

// Stored thumbnails are read only from a private store.
bool storeIsPrivate(const QString& folder) { return isPrivateFolder(Folder()) && isPrivateFolder(folder); }

// A 256-pixel thumbnail is well under this even unpacked with 16-bit channels and long keys.
constexpr qint64 kMaxThumbnailBytes = 1024 * 1024;

QImage shrink(const QImage& picture, int side) {
  if (picture.width() <= side && picture.height() <= side) return picture;
  return picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
}  // namespace

int Side(Flavour flavour) { return flavour == Flavour::Large ? 256 : 128; }

QString Folder() { return UserFolders::Cache() + QStringLiteral("/thumbnails"); }

QByteArray FileUri(const QString& path) {
  // The characters GLib leaves as they are in a path; everything else is %XX of its UTF-8
  // bytes, so our names match the ones file managers compute.
  static const QByteArray kKept = QByteArrayLiteral("!$&'()*+,-./:=@_~");
  const QByteArray bytes = QFile::encodeName(QFileInfo(path).absoluteFilePath());
  QByteArray uri = QByteArrayLiteral("file://");
  static const char kHex[] = "0123456789ABCDEF";
  for (const char c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || kKept.contains(c)) {
      uri.append(c);
    } else {
      uri.append('%');
      uri.append(kHex[u >> 4]);
      uri.append(kHex[u & 15]);
    }
  }
  return uri;
}

QString ThumbnailPath(const QString& path, Flavour flavour) {
  const QByteArray md5 = QCryptographicHash::hash(FileUri(path), QCryptographicHash::Md5).toHex();
  return flavourFolder(flavour) + QLatin1Char('/') + QString::fromLatin1(md5) + QStringLiteral(".png");
}

QImage Find(const QString& path, Flavour flavour) {
  if (!storeIsPrivate(flavourFolder(flavour))) return QImage();
  const qint64 modified = modifiedSeconds(path);
  if (modified < 0) return QImage();
  // Read as every stored file is: a FIFO, device or huge file at the name is no thumbnail.
  QByteArray png;
  if (StoredFile::Read(ThumbnailPath(path, flavour), kMaxThumbnailBytes, png) != StoredFile::Status::Ok)
    return QImage();
  const QHash<QByteArray, QByteArray> texts = PictureFile::PngTexts(png);
  if (texts.value(kUriKey) != FileUri(path)) return QImage();
  bool ok = false;
  // Some writers store a fraction of a second; whole seconds are what is compared.
  const qint64 stored = qint64(texts.value(kMTimeKey).toDouble(&ok));
  if (!ok || stored != modified) return QImage();
  // A small file may still claim a huge picture: only the flavour's size is decoded.
  QBuffer buffer(&png);
  QImageReader reader(&buffer, "PNG");
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > Side(flavour) || size.height() > Side(flavour)) return QImage();
  return reader.read();
}

QImage Store(const QString& path, const QImage& picture, Flavour flavour, bool* stored) {
  if (stored) *stored = false;
  if (picture.isNull()) return QImage();
  const QImage thumb = shrink(picture, Side(flavour));
  const qint64 modified = modifiedSeconds(path);
  const QString folder = flavourFolder(flavour);
  if (modified < 0 || !makeFolder(folder)) return thumb;
  const QByteArray png = PictureFile::EncodePng(thumb, {{kUriKey, FileUri(path)},
                                                       {kMTimeKey, QByteArray::number(modified)},
                                                       {"Thumb::Size", QByteArray::number(QFileInfo(path).size())},
                                                       {"Software", "Vellicor"}});
  // Written beside its final name and renamed over it, so no reader ever sees half a file;
  // the temporary file is private (0600) as thumbnails must be.
  QTemporaryFile file(folder + QStringLiteral("/vellicor-XXXXXX.png"));
  file.setAutoRemove(false);
  bool written = !png.isEmpty() && file.open();
  if (written) {
    // The flush is checked: a small thumbnail sits in the buffer until then, and a full disk
    // would otherwise go unseen and a cut-off thumbnail be renamed into the store.
    written = file.write(png) == png.size() && file.flush();
    file.close();
    written = written && std::rename(QFile::encodeName(file.fileName()).constData(),
                                     QFile::encodeName(ThumbnailPath(path, flavour)).constData()) == 0;
    if (!written) QFile::remove(file.fileName());
  }
  if (stored) *stored = written;
  return thumb;
}

QImage Get(const QString& path, int side, const std::function<QImage()>& decode) {
  if (side > Side(Flavour::Large) || side <= 0) return QImage();
  const Flavour wanted = side <= Side(Flavour::Normal) ? Flavour::Normal : Flavour::Large;
  QImage thumb = Find(path, wanted);
  if (!thumb.isNull()) return thumb;
  if (!QFileInfo::exists(path)) return QImage();
  const QImage picture = decode ? decode() : QImage();
  if (picture.isNull()) return QImage();
  // Both flavours from one decode: the normal one from the large one is a cheap second step.
  const QImage large = Store(path, picture, Flavour::Large);
  const QImage normal = Store(path, large, Flavour::Normal);
  return wanted == Flavour::Large ? large : normal;
}
}  // namespace ThumbnailCache
