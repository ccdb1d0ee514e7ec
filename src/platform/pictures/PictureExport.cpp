#include "platform/pictures/PictureExport.h"

#include "platform/dialogs/CompletedName.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/desktop/NewFile.h"
#include "platform/desktop/StoredFile.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>

namespace {
PictureExport::Handler handler;

// The filter of the format the dialog starts with, the one of the name it offers.
QString pngFilter(const QStringList& filters) {
  for (const QString& f : filters)
    if (f.startsWith(QLatin1String("PNG "))) return f;
  return QString();
}

// "jpg" of "JPG (*.jpg)"; empty when the filter names no extension.
QString filterExtension(const QString& filter) {
  static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^ )]+)"));
  return pattern.match(filter).captured(1);
}

// Written beside the old file and renamed over it once on the disk, so a full disk or a failed
// sync leaves the old picture whole.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* why) {
  return StoredFile::Replace(path, bytes, why);
}
}  // namespace

QString PictureExport::Filters() {
  QStringList filters;
  for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
    const QString f = QString::fromLatin1(format);
    if (f == QLatin1String("jpeg")) continue;  // listed once, as jpg
    filters << QStringLiteral("%1 (*.%2)").arg(f.toUpper(), f);
  }
  // PNG first: lossless, and what most people want from a screenshot.
  filters.sort();
  const QString png = pngFilter(filters);
  if (!png.isEmpty()) filters.move(filters.indexOf(png), 0);
  return filters.join(QStringLiteral(";;"));
}

bool PictureExport::ExportPicture(const QImage& picture, QWidget* over) {
  if (picture.isNull()) return false;
  const QString suggested = QDir::homePath() + QStringLiteral("/Screenshot.png");
  const QString filters = Filters();
  // The offered name, the filter on show and the format written agree: all PNG to begin with.
  QString chosenFilter = pngFilter(filters.split(QStringLiteral(";;")));
  QString path;
  if (handler) {
    path = handler(suggested);
  } else {
    path = FileDialogs::AskSaveName(over, suggested, filters, &chosenFilter);
  }
  if (path.isEmpty()) return false;
  const QString typed = path;
  // A name typed without an extension is written in the format of the filter chosen.
  if (QFileInfo(path).suffix().isEmpty()) {
    const QString extension = filterExtension(chosenFilter);
    path += QLatin1Char('.') + (extension.isEmpty() ? QStringLiteral("png") : extension);
  }
  if (!CompletedName::MayWrite(typed, path, over)) return false;
  // Whatever is at the name now, the user chose to replace; a name found free is only created, so
  // nothing put there meanwhile is replaced unasked.
  const bool replacing = NewFile::Taken(path);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
  QString why;
  if (!writer.write(picture)) why = writer.errorString();
  else if (replacing ? !replaceFile(path, bytes, &why) : !NewFile::Write(path, bytes, &why))
    why = QStringLiteral("\"%1\": %2").arg(path, why);
  if (!why.isEmpty()) {
    MessageBoxes::Show(QStringLiteral("The picture could not be saved: %1").arg(why), over);
    return false;
  }
  return true;
}

void PictureExport::SetHandler(Handler h) { handler = std::move(h); }
