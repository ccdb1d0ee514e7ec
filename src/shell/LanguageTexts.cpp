#include "shell/LanguageTexts.h"

#include "platform/desktop/UserFolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace LanguageTexts {
namespace {
QString unescape(const QByteArray& raw) {
  QByteArray out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c != '\\' || i + 1 == raw.size()) {
      out += c;
      continue;
    }
    const char next = raw[++i];
    switch (next) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      // An unknown escape stays as written, so a stray backslash is visible rather than lost.
      default: out += '\\'; out += next; break;
    }
  }
  return QString::fromUtf8(out);
}

// The parsed file last used, kept while its path, size and time stamp stay the same: texts are
// looked up every time a window is built, and re-reading the file each time gains nothing.
struct Loaded {
  QString path;
  qint64 size = -1;
  QDateTime modified;
  QHash<QByteArray, QString> texts;
};
QList<Loaded> loaded;

const QHash<QByteArray, QString>& textsOf(const QFileInfo& info) {
  for (Loaded& entry : loaded) {
    if (entry.path != info.absoluteFilePath()) continue;
    if (entry.size != info.size() || entry.modified != info.lastModified()) {
      QFile file(entry.path);
      entry.texts = file.open(QIODevice::ReadOnly) ? Parse(file.readAll()) : QHash<QByteArray, QString>();
      entry.size = info.size();
      entry.modified = info.lastModified();
    }
    return entry.texts;
  }
  Loaded entry;
  entry.path = info.absoluteFilePath();
  entry.size = info.size();
  entry.modified = info.lastModified();
  QFile file(entry.path);
  if (file.open(QIODevice::ReadOnly)) entry.texts = Parse(file.readAll());
  loaded.append(entry);
  return loaded.last().texts;
}
}  // namespace

QStringList Folders() {
  QStringList folders{UserFolders::ApplicationData() + "/Vellicor/Languages"};
  if (QCoreApplication::instance()) {
    const QString appDir = QCoreApplication::applicationDirPath();
    folders << appDir + "/Resources/Languages" << appDir + "/../share/vellicor/Languages";
  }
  return folders;
}

QStringList FileNames() {
  const QString name = QLocale().name();  // "de_DE"
  QStringList names{name + ".txt"};
  const QString language = name.section('_', 0, 0);
  if (language != name && !language.isEmpty()) names << language + ".txt";
  return names;
}

QHash<QByteArray, QString> Parse(const QByteArray& content) {
  QHash<QByteArray, QString> texts;
  for (QByteArray line : content.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);  // files saved with CR LF line ends
    if (line.trimmed().isEmpty() || line.trimmed().startsWith('#')) continue;
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    const QByteArray key = line.left(eq).trimmed();
    const QString text = unescape(line.mid(eq + 1));
    // An empty text counts as not translated, so the English default shows instead of nothing.
    if (!key.isEmpty() && !text.isEmpty()) texts.insert(key, text);
  }
  return texts;
}

QString Text(const QByteArray& key) {
  const QStringList names = FileNames();
  for (const QString& folder : Folders()) {
    for (const QString& name : names) {
      const QFileInfo info(folder + "/" + name);
      if (!info.isFile()) continue;
      const auto& texts = textsOf(info);
      const auto it = texts.constFind(key);
      if (it != texts.constEnd()) return *it;
    }
  }
  return QString();
}
}  // namespace LanguageTexts
