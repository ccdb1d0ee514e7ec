#pragma once
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>

#include <cstdint>

// One theme folder: its attributes from "themedata.txt" and its picture and mask.
// The object is complete when the constructor returns; pictures are read afresh on each call.
class ThemeData {
public:
  explicit ThemeData(const QString& folder);

  // The attribute's text, or the empty text when the file does not name it.
  QString GetAttribute(const QString& name) const;
  void SetAttribute(const QString& name, const QString& value);
  // Reads, parses and checks the attribute file; the constructor calls it.
  void LoadThemeData(const QString& file);
  // Stores every entry of the file's text, line breaks already removed.
  void ParseThemeData(const QByteArray& text);

  // The picture with the mask in its alpha (ARGB32); opaque without a mask, null without a picture.
  QImage ThemeScene() const;
  QString Name() const;
  QString Description() const;
  QString Copyright() const;
  // The theme folder given to the constructor.
  QString GetFolderitem() const;
  // The grey mask picture; null when the theme has none or it cannot be read.
  QImage LoadMask() const;
  // The theme picture; null when it cannot be read.
  QImage LoadImage() const;

  // One comma-separated field of a geometry attribute as a window coordinate or size: a number
  // beyond what a window system can place is taken as the nearest such bound.
  static int32_t Coordinate(const QString& field);

  // The longest "themedata.txt" read; themes hold a few short lines.
  static constexpr qint64 kMaxDataBytes = 1024 * 1024;
  // The longest theme picture or mask file read.
  static constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;
  // The most pixels a theme picture may have: the tools window holds it as 32-bit pixels, and
  // beyond 256 MB of them the picture library refuses to make one.
  static constexpr qint64 kMaxPicturePixels = 64 * 1024 * 1024;

  // True when the attribute file was read, the system is new enough and the picture decodes.
  bool Valid() const { return valid_; }
  // True when the theme was refused for its picture alone: it is missing or cannot be decoded.
  bool PictureUnreadable() const { return pictureUnreadable_; }

private:
  // Where a picture attribute points: a file directly in the theme folder, or empty when the
  // value is empty or reaches anywhere else.
  QString PicturePath(const QString& attribute) const;
  bool checkPictures();

  QHash<QString, QString> attributes_;
  QString themeFolder_;
  bool valid_ = false;
  bool pictureUnreadable_ = false;
};
