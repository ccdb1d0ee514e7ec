#pragma once
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

// Writes pictures in one of the program's seven graphics formats, named by four-letter codes:
// "BMPf", "PNGf", "PNTG" (MacPaint), "8BPS" (Photoshop), ".SGI", "TPIC" (Targa) and "JPEG".
// Quality is on the scale 0 (lowest), 768 (high), 1023 (maximum), 1024 (lossless).
class QTGraphicsExporter {
public:
  // The codes in the order the program offers them.
  static QStringList FormatCodes();
  // A short name of the format for lists ("JPEG", "MacPaint"); empty for an unknown code.
  static QString FormatName(const QString& code);

  // The code of the format whose usual extension this is ("jpg" or "jpeg" gives "JPEG"), case
  // ignored; empty for any other extension.
  static QString CodeForExtension(const QString& extension);

  explicit QTGraphicsExporter(const QString& code);

  int32_t CompressionQuality = kDefaultQuality;

  // The code of the format the exporter writes now; the settings dialog may change it.
  QString OutputFileType() const { return code_; }
  // The format's usual file-name extension, without the dot.
  QString DefaultExtension() const;
  // The file dialog's filter for the format written now, "PNG (*.png)".
  QString NameFilter() const;
  // True when the format has options of its own (quality) for the settings dialog.
  bool HasSettingsDialog() const;
  // The settings dialog: the format and, where it has one, the quality. True when confirmed; on
  // cancel nothing changes. It belongs to over's window and opens over it; without one, on the main
  // screen.
  bool RequestSettings(QWidget* over = nullptr);
  // Replace: a name the user confirmed, whose file is replaced whole or left untouched.
  // NewOnly: the file is only created; anything at the name, a link included, fails the write.
  enum class Write { Replace, NewOnly };
  // Writes the picture to the file. False on a null picture or a failed write; ErrorString()
  // then says why.
  bool SavePicture(const QString& path, const QImage& picture, Write mode = Write::Replace);
  QString ErrorString() const { return error_; }

  // Makes the exporter write another of the seven formats; false (and no change) for another code.
  bool SetOutputFileType(const QString& code);

  // Tests answer the settings dialog (editing the exporter as a user would) instead of showing it.
  using SettingsHandler = std::function<bool(QTGraphicsExporter&)>;
  static void SetSettingsHandler(SettingsHandler handler);

  static constexpr int32_t kDefaultQuality = 768;
  static constexpr int32_t kMaxQuality = 1024;

private:
  QString code_;
  QString error_;
};

// The exporter for a format code, or nullptr when no format has that code.
std::unique_ptr<QTGraphicsExporter> GetQTGraphicsExporter(const QString& code);
