/*
 * Saves a picture to a path that a test handler or, in a widgets application, a save dialog
 * supplies, with Screenshot.png in the home folder suggested. The writer picks the format from the
 * suffix, and a failed write is reported in a message box.
 */
#include "platform/PictureExport.h"

#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>

namespace {
PictureExport::Handler handler;
}

QString PictureExport::Filters() {
  QStringList filters;
  for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
    const QString f = QString::fromLatin1(format);
    if (f == QLatin1String("jpeg")) continue;  // listed once, as jpg
    filters << QStringLiteral("%1 (*.%2)").arg(f.toUpper(), f);
  }
  // PNG first: lossless, and what most people want from a screenshot.
  filters.sort();
  // indexOf gives -1 when there is no PNG entry and 0 when it is already first, and in both cases
  // nothing is moved.
  const int png = int(filters.indexOf(QRegularExpression(QStringLiteral("^PNG "))));
  if (png > 0) filters.move(png, 0);
  return filters.join(QStringLiteral(";;"));
}

bool PictureExport::ExportPicture(const QImage& picture) {
  if (picture.isNull()) return false;
  const QString suggested = QDir::homePath() + QStringLiteral("/Screenshot.png");
  QString path;
  if (handler) {
    path = handler(suggested);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    path = QFileDialog::getSaveFileName(nullptr, QString(), suggested, Filters());
  }
  if (path.isEmpty()) return false;
  // A name without a suffix gets .png so that the writer can tell the format.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
  QImageWriter writer(path);
  if (!writer.write(picture)) {
    MessageBoxes::Show(QStringLiteral("The picture could not be saved: %1").arg(writer.errorString()));
    return false;
  }
  return true;
}

void PictureExport::SetHandler(Handler h) { handler = std::move(h); }
