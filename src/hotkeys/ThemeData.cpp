#include "hotkeys/ThemeData.h"

#include "platform/pictures/PictureMask.h"
#include "platform/desktop/StoredFile.h"
#include "platform/SystemVersion.h"
#include "platform/ValueText.h"
#include "shell/RunTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstdint>
#include <limits>

namespace {
const char* const kThemeDataFile = "themedata.txt";

int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// A dotted version such as 10.4.3 read the way the system reports its own: 0x1043. Reading
// stops at the first character that is not a hexadecimal digit.
int32_t versionNumber(QString text) {
  text.remove(QLatin1Char('.'));
  uint64_t value = 0;
  for (const QChar c : text.trimmed()) {
    const int digit = hexDigit(c);
    if (digit < 0) break;
    value = value * 16 + uint64_t(digit);
    // A requirement beyond any version stays beyond it instead of wrapping round.
    if (value > uint64_t(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  }
  return int32_t(value);
}

QString folderName(const QString& folder) { return QFileInfo(QDir::cleanPath(folder)).fileName(); }

// X coordinates and sizes are 16-bit; keeping within them also keeps a rectangle's far edge
// (origin plus size) inside an int.
constexpr int32_t kMaxCoordinate = 32767;

// A theme picture read only from a regular file of bounded size, and only when it fits a window;
// null otherwise. A small file may claim a huge picture: the claim is checked before decoding.
QImage readPicture(const QString& path) {
  QFile file;
  if (path.isEmpty() || StoredFile::Open(path, ThemeData::kMaxPictureBytes, file) != StoredFile::Status::Ok)
    return QImage();
  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxCoordinate || size.height() > kMaxCoordinate ||
                         qint64(size.width()) * size.height() > ThemeData::kMaxPicturePixels))
    return QImage();
  return reader.read();
}
}  // namespace

ThemeData::ThemeData(const QString& folder) : themeFolder_(folder) {
  const QFileInfo file(QDir(folder).filePath(QString::fromLatin1(kThemeDataFile)));
  if (!file.exists()) {
    valid_ = false;
    RunTools::DebugWrite("Could not find theme data for " + folderName(folder) + ".");
    return;
  }
  LoadThemeData(file.filePath());
}

QString ThemeData::GetAttribute(const QString& name) const { return attributes_.value(name); }

void ThemeData::SetAttribute(const QString& name, const QString& value) { attributes_.insert(name, value); }

void ThemeData::LoadThemeData(const QString& path) {
  QByteArray text;
  QString why;
  if (StoredFile::Read(path, kMaxDataBytes, text, &why) != StoredFile::Status::Ok) {
    RunTools::DebugWrite("Theme " + folderName(themeFolder_) + ": cannot read its theme data: " + why);
    return;
  }
  valid_ = true;

  // Line breaks mean nothing in the file: entries end at ";".
  text.replace('\r', QByteArray()).replace('\n', QByteArray());
  ParseThemeData(text);

  const QString minimum = GetAttribute(QStringLiteral("ThemeMinimumOS"));
  if (!minimum.isEmpty()) {
    const std::optional<int32_t> system = SystemVersion::Query();
    if (!system) RunTools::DebugWrite(QStringLiteral("Error querying OS version."));
    else if (versionNumber(minimum) > *system) {
      valid_ = false;
      return;
    }
  }
  valid_ = checkPictures();
}

void ThemeData::ParseThemeData(const QByteArray& text) {
  for (const QByteArray& field : text.split(';')) {
    const int equals = field.indexOf('=');
    const QString name = QString::fromUtf8(equals < 0 ? field : field.left(equals)).trimmed();
    QByteArray value;
    const int open = field.indexOf('"');
    if (open >= 0) {
      const int close = field.indexOf('"', open + 1);
      value = close < 0 ? field.mid(open + 1) : field.mid(open + 1, close - open - 1);
    }
    SetAttribute(name, QString::fromUtf8(value));
  }
}

QString ThemeData::PicturePath(const QString& attribute) const {
  const QString name = GetAttribute(attribute);
  // One path component only: a theme must not read, or make us copy, files outside its folder.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains('/') ||
      name.contains(QChar(0)))
    return QString();
  return QDir(themeFolder_).filePath(name);
}

bool ThemeData::checkPictures() {
  const QString folder = folderName(themeFolder_);
  const QString picture = PicturePath(QStringLiteral("ThemePicture"));
  if (picture.isEmpty()) {
    RunTools::DebugWrite("Theme " + folder + ": ThemePicture must name a file in the theme's folder.");
    return false;
  }
  // Decoded whole: a picture that only starts well would leave the tools window without a face.
  if (readPicture(picture).isNull()) {
    RunTools::DebugWrite("Theme " + folder + ": cannot read its picture " + QFileInfo(picture).fileName() + ".");
    pictureUnreadable_ = true;
    return false;
  }
  // No mask at all is fine (the picture is shown whole); one that points elsewhere is not.
  if (!GetAttribute(QStringLiteral("ThemeMask")).isEmpty() && PicturePath(QStringLiteral("ThemeMask")).isEmpty()) {
    RunTools::DebugWrite("Theme " + folder + ": ThemeMask must name a file in the theme's folder.");
    return false;
  }
  return true;
}

QImage ThemeData::ThemeScene() const { return PictureMask::Apply(LoadImage(), LoadMask()); }

QString ThemeData::Name() const { return GetAttribute(QStringLiteral("ThemeName")); }

QString ThemeData::Description() const { return GetAttribute(QStringLiteral("ThemeDescription")); }

QString ThemeData::Copyright() const { return GetAttribute(QStringLiteral("ThemeCopyright")); }

QString ThemeData::GetFolderitem() const { return themeFolder_; }

QImage ThemeData::LoadMask() const { return readPicture(PicturePath(QStringLiteral("ThemeMask"))); }

QImage ThemeData::LoadImage() const { return readPicture(PicturePath(QStringLiteral("ThemePicture"))); }

int32_t ThemeData::Coordinate(const QString& field) {
  return qBound(-kMaxCoordinate, ValueText::ToInt(field.trimmed().toUtf8()), kMaxCoordinate);
}
