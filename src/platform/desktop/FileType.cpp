/*
 * Keeps a process-wide list of file types in the order ToText first met them. It builds Qt dialog
 * name filters from a registered type's extensions.
 */
#include "platform/desktop/FileType.h"

#include <QList>

namespace {
struct Registration {
  QString name;
  QString extensions;
};

QList<Registration>& registry() {
  static QList<Registration> list;
  return list;
}
}  // namespace

QString FileType::ToText() {
  if (!registered_) {
    // The flag is set first, so a second ToText on the same object adds no duplicate entry.
    registered_ = true;
    registry().append({Name, Extensions});
  }
  return Name;
}

QStringList FileType::RegisteredNames() {
  QStringList names;
  for (const Registration& r : registry()) names << r.name;
  return names;
}

QString FileType::NameFilter(const QString& registeredName) {
  for (const Registration& r : registry()) {
    // When two types share a name, the first one registered wins.
    if (r.name != registeredName) continue;
    QStringList patterns;
    for (const QString& ext : r.extensions.split(';', Qt::SkipEmptyParts)) {
      const QString e = ext.trimmed();
      if (e.isEmpty()) continue;
      // An extension written with or without its dot gives the same pattern: ".mov;qt" becomes
      // "*.mov *.qt".
      patterns << (e.startsWith('.') ? "*" + e : "*." + e);
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    return QStringLiteral("%1 (%2)").arg(r.name, patterns.join(' '));
  }
  return QString();
}
