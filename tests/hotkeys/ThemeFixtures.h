#pragma once
#include "shell/Logger.h"
#include "support/TempXdg.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

// Builds theme folders for tests.
namespace ThemeFixtures {
inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A 40 x 30 picture; its mask is black (opaque) on the left half and white on the right.
inline void writePictures(const QString& folder, bool picture = true, bool mask = true) {
  QDir().mkpath(folder);
  if (picture) {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(QColor(10, 120, 200));
    img.save(folder + "/face.png");
  }
  if (mask) {
    QImage m(40, 30, QImage::Format_Grayscale8);
    m.fill(255);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 20; ++x) m.setPixel(x, y, 0);
    m.save(folder + "/face-mask.png");
  }
}

// A complete theme folder named by its theme name unless given.
inline QString makeTheme(const QString& parent, const QString& name, const QString& folderName = QString(),
                         const QByteArray& extra = QByteArray()) {
  const QString folder = parent + "/" + (folderName.isEmpty() ? name : folderName);
  writePictures(folder);
  writeFile(folder + "/themedata.txt", "ThemeName = \"" + name.toUtf8() +
                                           "\";\nThemePicture = \"face.png\";\nThemeMask = \"face-mask.png\";\n" +
                                           extra);
  return folder;
}

// Turns the debug log on for this process (as after an unclean end) and reads it back.
class Log {
public:
  explicit Log(const TempXdg& xdg) : xdg_(xdg) {
    xdg.applyToThisProcess();
    QDir().mkpath(xdg.supportFolder());
    writeFile(xdg.supportFolder() + "/pidfile", "1\n");
    Logger::InitializeLogger();
  }
  ~Log() { Logger::Reset(); }
  QList<QByteArray> lines() const {
    QByteArray text = readFile(xdg_.supportFolder() + "/crash.log");
    if (text.isEmpty()) text = readFile(xdg_.trashFiles() + "/crash.log");
    return text.split('\n');
  }
  bool has(const QByteArray& line) const { return lines().contains(line); }
  bool hasPart(const QByteArray& part) const {
    for (const QByteArray& l : lines())
      if (l.contains(part)) return true;
    return false;
  }

private:
  const TempXdg& xdg_;
};
}  // namespace ThemeFixtures
