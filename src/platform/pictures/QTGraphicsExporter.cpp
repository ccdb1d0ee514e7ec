#include "platform/pictures/QTGraphicsExporter.h"

#include "platform/pictures/ExportSettingsDialog.h"
#include "platform/desktop/NewFile.h"
#include "platform/desktop/StoredFile.h"
#include "platform/pictures/PictureWriters.h"
#include "platform/dialogs/WindowPlacement.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPointer>

namespace {
struct Format {
  const char* code;
  const char* name;
  const char* extension;
};
// In the order the program offers them.
constexpr Format kFormats[] = {
    {"BMPf", "BMP", "bmp"},       {"PNGf", "PNG", "png"},   {"PNTG", "MacPaint", "pntg"},
    {"8BPS", "Photoshop", "psd"}, {".SGI", "SGI", "sgi"},   {"TPIC", "Targa", "tga"},
    {"JPEG", "JPEG", "jpg"},
};

const Format* find(const QString& code) {
  for (const Format& f : kFormats)
    if (code == QLatin1String(f.code)) return &f;
  return nullptr;
}

QTGraphicsExporter::SettingsHandler settingsHandler;

// Qt's writer for the three formats it has, into memory, so the file is written in one place.
QByteArray qtEncode(const QImage& picture, const char* format, int quality, QString* error) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  // BMP has no alpha in most readers: keep what the user sees, on white.
  QImage source = picture;
  if (qstrcmp(format, "bmp") == 0 || qstrcmp(format, "jpg") == 0) {
    if (picture.hasAlphaChannel()) {
      source = QImage(picture.size(), QImage::Format_RGB32);
      source.fill(Qt::white);
      QPainter g(&source);
      g.drawImage(0, 0, picture);
    } else {
      source = picture.convertToFormat(QImage::Format_RGB32);
    }
  }
  if (!writer.write(source)) {
    if (error) *error = writer.errorString();
    return {};
  }
  return bytes;
}
}  // namespace

QStringList QTGraphicsExporter::FormatCodes() {
  QStringList codes;
  for (const Format& f : kFormats) codes << QLatin1String(f.code);
  return codes;
}

QString QTGraphicsExporter::FormatName(const QString& code) {
  const Format* f = find(code);
  return f ? QLatin1String(f->name) : QString();
}

QString QTGraphicsExporter::CodeForExtension(const QString& extension) {
  const QString ext = extension.toLower();
  if (ext == QLatin1String("jpeg")) return QStringLiteral("JPEG");
  for (const Format& f : kFormats)
    if (ext == QLatin1String(f.extension)) return QLatin1String(f.code);
  return {};
}

QString QTGraphicsExporter::NameFilter() const {
  const Format* f = find(code_);
  return QStringLiteral("%1 (*.%2)").arg(QLatin1String(f->name), QLatin1String(f->extension));
}

QTGraphicsExporter::QTGraphicsExporter(const QString& code) : code_(find(code) ? code : QStringLiteral("JPEG")) {}

QString QTGraphicsExporter::DefaultExtension() const { return QLatin1String(find(code_)->extension); }

bool QTGraphicsExporter::HasSettingsDialog() const { return code_ == QLatin1String("JPEG"); }

bool QTGraphicsExporter::SetOutputFileType(const QString& code) {
  if (!find(code)) return false;
  code_ = code;
  return true;
}

bool QTGraphicsExporter::RequestSettings(QWidget* over) {
  if (settingsHandler) return settingsHandler(*this);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  // Over the window it was asked from, not whichever is active by then (a message just closed may
  // have left none). Owned by that window, which takes it along should it go meanwhile.
  QPointer<ExportSettingsDialog> dialog =
      new ExportSettingsDialog(code_, CompressionQuality, WindowPlacement::OwnerWindow(over));
  WindowPlacement::CentreOver(dialog, over);
  const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
  if (accepted) {
    code_ = dialog->Format();
    CompressionQuality = dialog->Quality();
  }
  delete dialog;
  return accepted;
}

bool QTGraphicsExporter::SavePicture(const QString& path, const QImage& picture, Write mode) {
  error_.clear();
  if (picture.isNull()) {
    error_ = QStringLiteral("there is no picture");
    return false;
  }
  QByteArray bytes;
  if (code_ == QLatin1String("BMPf")) {
    bytes = qtEncode(picture, "bmp", -1, &error_);
  } else if (code_ == QLatin1String("PNGf")) {
    bytes = qtEncode(picture, "png", -1, &error_);
  } else if (code_ == QLatin1String("JPEG")) {
    const int q = qBound(0, int(CompressionQuality), int(kMaxQuality));
    bytes = qtEncode(picture, "jpg", (q * 100 + kMaxQuality / 2) / kMaxQuality, &error_);
  } else if (code_ == QLatin1String("PNTG")) {
    bytes = PictureWriters::MacPaint(picture, &error_, QFileInfo(path).fileName());
  } else if (code_ == QLatin1String("8BPS")) {
    bytes = PictureWriters::Photoshop(picture, &error_);
  } else if (code_ == QLatin1String(".SGI")) {
    bytes = PictureWriters::Sgi(picture, &error_);
  } else if (code_ == QLatin1String("TPIC")) {
    bytes = PictureWriters::Targa(picture, &error_);
  }
  if (bytes.isEmpty()) {
    if (error_.isEmpty()) error_ = QStringLiteral("the picture could not be encoded");
    return false;
  }
  if (mode == Write::NewOnly) return NewFile::Write(path, bytes, &error_);
  // Written beside the old file and renamed over it, so a write the disk cuts short leaves the old
  // one whole; a link at the name is what the user chose to replace, never the file it points to.
  return StoredFile::Replace(path, bytes, &error_);
}

void QTGraphicsExporter::SetSettingsHandler(SettingsHandler handler) { settingsHandler = std::move(handler); }

std::unique_ptr<QTGraphicsExporter> GetQTGraphicsExporter(const QString& code) {
  if (!find(code)) return nullptr;
  return std::make_unique<QTGraphicsExporter>(code);
}
