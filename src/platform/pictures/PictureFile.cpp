#include "platform/pictures/PictureFile.h"

#include "platform/desktop/Descriptor.h"
#include "platform/desktop/StoredFile.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QImageReader>
#include <QRandomGenerator>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <stdio.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace PictureFile {
namespace {
// Level 1 with the Up filter costs a fifth of libpng's defaults for about the same size on
// screen pictures (text plus photos).
constexpr int kDeflateLevel = 1;
// Below this many pixels threads cost more than they save.
constexpr qint64 kThreadedPixels = 256 * 1024;
constexpr int kMaxStrips = 8;

std::function<void()>& beforeWrite() {
  static std::function<void()> hook;
  return hook;
}

// The encoder's memory, kept from one picture to the next: a fresh buffer of a shot's size costs
// a page fault on every page the first time it is written, more than the filtering itself.
struct StripBuffers {
  std::vector<unsigned char> raw;
  std::vector<unsigned char> out;
  z_stream zs{};
  bool zReady = false;
  StripBuffers() = default;
  StripBuffers(const StripBuffers&) = delete;
  StripBuffers& operator=(const StripBuffers&) = delete;
  ~StripBuffers() {
    if (zReady) deflateEnd(&zs);
  }
};

struct Buffers {
  std::vector<std::unique_ptr<StripBuffers>> strips;
  std::vector<char> png;
};

// One horizontal strip of rows, filtered and deflated on its own (raw deflate, no header).
// Strips before the last end on a byte boundary (sync flush) so their outputs concatenate
// into one valid stream.
struct Strip {
  int firstRow = 0;
  int rowCount = 0;
  bool last = false;
  uLong adler = 1;
  uLong rawSize = 0;
  size_t outSize = 0;
  bool ok = false;
};

void encodeStrip(const QImage& image, bool alpha, Strip& s, StripBuffers& b) {
  const int w = image.width();
  const int channels = alpha ? 4 : 3;
  const size_t rowBytes = size_t(w) * channels + 1;
  const size_t rawSize = rowBytes * size_t(s.rowCount);
  // Grows only: every byte used is written below.
  if (b.raw.size() < rawSize) b.raw.resize(rawSize);
  for (int r = 0; r < s.rowCount; ++r) {
    const int y = s.firstRow + r;
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const QRgb* above = y > 0 ? reinterpret_cast<const QRgb*>(image.constScanLine(y - 1)) : nullptr;
    unsigned char* o = b.raw.data() + rowBytes * size_t(r);
    *o++ = 2;  // filter type Up: each byte minus the byte above it
    for (int x = 0; x < w; ++x) {
      const QRgb c = line[x];
      const QRgb a = above ? above[x] : 0;
      o[0] = uchar(qRed(c) - qRed(a));
      o[1] = uchar(qGreen(c) - qGreen(a));
      o[2] = uchar(qBlue(c) - qBlue(a));
      if (alpha) o[3] = uchar(qAlpha(c) - qAlpha(a));
      o += channels;
    }
  }
  s.rawSize = uLong(rawSize);
  s.adler = adler32(1L, b.raw.data(), uInt(rawSize));

  if (!b.zReady) {
    if (deflateInit2(&b.zs, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    b.zReady = true;
  } else if (deflateReset(&b.zs) != Z_OK) {
    return;
  }
  z_stream& zs = b.zs;
  const size_t bound = deflateBound(&zs, uLong(rawSize)) + 16;
  if (b.out.size() < bound) b.out.resize(bound);
  zs.next_in = b.raw.data();
  zs.avail_in = uInt(rawSize);
  zs.next_out = b.out.data();
  zs.avail_out = uInt(b.out.size());
  const int rc = deflate(&zs, s.last ? Z_FINISH : Z_SYNC_FLUSH);
  s.ok = s.last ? rc == Z_STREAM_END : (rc == Z_OK && zs.avail_in == 0);
  s.outSize = zs.total_out;
}

void putBE32(std::vector<char>& out, quint32 v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(char(v >> shift));
}

void append(std::vector<char>& out, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  out.insert(out.end(), p, p + size);
}

// Length, type, data and CRC of one chunk whose data is already at out's end from dataAt on.
void closeChunk(std::vector<char>& out, size_t typeAt) {
  const size_t dataSize = out.size() - typeAt - 4;
  const quint32 length = quint32(dataSize);
  for (int i = 0; i < 4; ++i) out[typeAt - 4 + size_t(i)] = char(length >> (24 - 8 * i));
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + typeAt), uInt(4 + dataSize));
  putBE32(out, quint32(crc));
}

size_t openChunk(std::vector<char>& out, const char type[4]) {
  putBE32(out, 0);  // the length, filled in by closeChunk
  const size_t typeAt = out.size();
  append(out, type, 4);
  return typeAt;
}

// The PNG of the picture into b.png (replacing what it held); false when it cannot be encoded.
bool encode(const QImage& picture, Buffers& b, const QList<QPair<QByteArray, QByteArray>>& texts = {}) {
  b.png.clear();
  if (picture.isNull()) return false;
  const bool alpha = picture.hasAlphaChannel();
  const QImage image = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  const int w = image.width();
  const int h = image.height();

  int strips = 1;
  if (qint64(w) * h >= kThreadedPixels) {
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    strips = std::min({cores, kMaxStrips, h});
  }
  while (b.strips.size() < size_t(strips)) b.strips.push_back(std::make_unique<StripBuffers>());
  std::vector<Strip> parts(static_cast<size_t>(strips));
  const int rowsPer = (h + strips - 1) / strips;
  for (int i = 0; i < strips; ++i) {
    parts[size_t(i)].firstRow = i * rowsPer;
    parts[size_t(i)].rowCount = std::max(0, std::min(rowsPer, h - i * rowsPer));
    parts[size_t(i)].last = i == strips - 1;
  }
  if (strips == 1) {
    encodeStrip(image, alpha, parts[0], *b.strips[0]);
  } else {
    // Every thread is joined before returning: callers see one synchronous call.
    std::vector<std::thread> workers;
    workers.reserve(size_t(strips - 1));
    for (int i = 1; i < strips; ++i)
      workers.emplace_back(encodeStrip, std::cref(image), alpha, std::ref(parts[size_t(i)]),
                           std::ref(*b.strips[size_t(i)]));
    encodeStrip(image, alpha, parts[0], *b.strips[0]);
    for (std::thread& t : workers) t.join();
  }

  size_t total = 64;
  for (const Strip& s : parts) {
    if (!s.ok) return false;
    total += s.outSize;
  }
  std::vector<char>& png = b.png;
  png.reserve(total);
  append(png, "\x89PNG\r\n\x1a\n", 8);
  size_t at = openChunk(png, "IHDR");
  putBE32(png, quint32(w));
  putBE32(png, quint32(h));
  png.push_back(char(8));              // bits per channel
  png.push_back(char(alpha ? 6 : 2));  // colour type: RGBA or RGB
  png.push_back(char(0));              // deflate
  png.push_back(char(0));              // adaptive filtering (per-row filter bytes)
  png.push_back(char(0));              // not interlaced
  closeChunk(png, at);
  for (const auto& [key, value] : texts) {
    at = openChunk(png, "tEXt");
    append(png, key.constData(), size_t(key.size()));
    png.push_back('\0');
    append(png, value.constData(), size_t(value.size()));
    closeChunk(png, at);
  }
  at = openChunk(png, "IDAT");
  png.push_back(char(0x78));
  png.push_back(char(0x01));  // zlib header: 32K window, fastest level; 0x7801 is a multiple of 31
  uLong adler = 1;
  for (size_t i = 0; i < parts.size(); ++i) {
    append(png, b.strips[i]->out.data(), parts[i].outSize);
    adler = adler32_combine(adler, parts[i].adler, z_off_t(parts[i].rawSize));
  }
  putBE32(png, quint32(adler));
  closeChunk(png, at);
  at = openChunk(png, "IEND");
  closeChunk(png, at);
  return true;
}

// The buffers of shots, kept between shots; a second writer at the same time uses its own.
std::mutex keptLock;
Buffers& kept() {
  static auto* buffers = new Buffers();  // never destroyed: writers may run while statics go
  return *buffers;
}

}  // namespace

QByteArray EncodePng(const QImage& picture, const QList<QPair<QByteArray, QByteArray>>& texts) {
  std::unique_lock<std::mutex> hold(keptLock, std::try_to_lock);
  Buffers own;
  Buffers& buffers = hold.owns_lock() ? kept() : own;
  return encode(picture, buffers, texts) ? QByteArray(buffers.png.data(), qsizetype(buffers.png.size()))
                                         : QByteArray();
}

void PrepareFor(const QSize& size) {
  if (size.isEmpty()) return;
  std::unique_lock<std::mutex> hold(keptLock, std::try_to_lock);
  if (!hold.owns_lock()) return;
  // Noise, so the deflate output is as large as a busy screen's and its buffer grows to match.
  QImage sample(size, QImage::Format_RGB32);
  quint32 seed = 1;
  for (int y = 0; y < sample.height(); ++y) {
    auto* row = reinterpret_cast<quint32*>(sample.scanLine(y));
    for (int x = 0; x < sample.width(); ++x) row[x] = (seed = seed * 1664525u + 1013904223u) | 0xFF000000u;
  }
  encode(sample, kept());
}

namespace {
quint32 readBE32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

// A zlib stream inflated; empty when it is damaged or would grow past a sane text's size.
QByteArray inflateText(const char* data, qsizetype size) {
  constexpr qsizetype kMaxText = 64 * 1024;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return QByteArray();
  QByteArray out(kMaxText, Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z.avail_in = uInt(size);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(qsizetype(z.total_out));
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : QByteArray();
}
}  // namespace

QHash<QByteArray, QByteArray> PngTexts(const QByteArray& png) {
  QHash<QByteArray, QByteArray> texts;
  if (!png.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"))) return texts;
  qsizetype at = 8;
  while (at + 8 <= png.size()) {
    const qsizetype length = qsizetype(readBE32(png.constData() + at));
    const QByteArray type = png.mid(at + 4, 4);
    if (type == "IDAT" || type == "IEND" || length < 0 || at + 12 + length > png.size()) break;
    const QByteArray data = png.mid(at + 8, length);
    const qsizetype nul = data.indexOf('\0');
    if (nul > 0) {
      const QByteArray key = data.left(nul);
      if (type == "tEXt") {
        texts.insert(key, data.mid(nul + 1));
      } else if (type == "zTXt" && nul + 2 <= data.size()) {
        texts.insert(key, inflateText(data.constData() + nul + 2, data.size() - nul - 2));
      } else if (type == "iTXt" && nul + 3 <= data.size()) {
        // Flag and method, then a language tag and a translated key, each ended by a zero byte.
        const bool compressed = data.at(nul + 1) != 0;
        const qsizetype language = data.indexOf('\0', nul + 3);
        const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
        if (translated >= 0) {
          const QByteArray text = data.mid(translated + 1);
          texts.insert(key, compressed ? inflateText(text.constData(), text.size()) : text);
        }
      }
    }
    at += 12 + length;
  }
  return texts;
}

bool Write(const QImage& picture, const QString& path, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (picture.isNull()) return fail(QStringLiteral("no picture"));
  std::unique_lock<std::mutex> hold(keptLock, std::try_to_lock);
  Buffers own;
  Buffers& buffers = hold.owns_lock() ? kept() : own;
  if (!encode(picture, buffers)) return fail(QStringLiteral("the picture could not be encoded"));
  const std::vector<char>& data = buffers.png;

  // The bytes go to a temporary name first: killed half way, the program leaves no file at path
  // that looks like a shot but holds no picture.
  const QFileInfo target(path);
  const QByteArray name = QFile::encodeName(path);
  QByteArray partial;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    partial = QFile::encodeName(target.dir().filePath(
        QLatin1String(kPartialPrefix) + QString::number(QRandomGenerator::global()->generate64(), 36)));
    fd = ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail(Descriptor::ErrorText(errno));
  if (beforeWrite()) beforeWrite()();
  if (const int error = Descriptor::WriteAll(fd, data.data(), data.size())) {
    ::close(fd);
    ::unlink(partial.constData());
    return fail(Descriptor::ErrorText(error));
  }
  if (::close(fd) != 0) {
    const QString why = Descriptor::ErrorText(errno);
    ::unlink(partial.constData());
    return fail(why);
  }
  // RENAME_NOREPLACE: a file that is already there belongs to another shot and is never replaced.
  if (::renameat2(AT_FDCWD, partial.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) != 0) {
    int error = errno;
    // File systems without it: a hard link also refuses an existing name.
    if (error == EINVAL || error == ENOSYS) error = ::link(partial.constData(), name.constData()) == 0 ? 0 : errno;
    ::unlink(partial.constData());
    if (error != 0) return fail(Descriptor::ErrorText(error));
  }
  return true;
}

void SetBeforeWriteHook(std::function<void()> hook) { beforeWrite() = std::move(hook); }

QImage Read(const QString& path, QString* error) {
  QFile file;
  QString why;
  if (StoredFile::Open(path, kMaxFileBytes, file, &why) != StoredFile::Status::Ok) {
    if (error) *error = why;
    return QImage();
  }
  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (image.isNull()) {
    if (error) *error = reader.errorString();
    return QImage();
  }
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

bool IsPicture(const QString& path) {
  QFile file;
  if (StoredFile::Open(path, kMaxFileBytes, file) != StoredFile::Status::Ok) return false;
  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  return reader.canRead();
}

bool IsCompletePicture(const QString& path) {
  QFile file;
  if (StoredFile::Open(path, kMaxFileBytes, file) != StoredFile::Status::Ok) return false;
  static const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
  // Length 0, "IEND" and its CRC: the closing chunk of every PNG.
  static const QByteArray kPngEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  if (file.peek(8) == kPngSignature) {
    if (file.size() < 8 + kPngEnd.size() || !file.seek(file.size() - kPngEnd.size())) return false;
    if (file.read(kPngEnd.size()) != kPngEnd) return false;
    file.seek(0);
  }
  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  return reader.canRead();
}
}  // namespace PictureFile
