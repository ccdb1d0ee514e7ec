#include "shell/PreferenceManager.h"

#include <QHash>

namespace PreferenceManager {
namespace {
QHash<QString, QVariant> prefs;
}

void LoadPrefs() {
  prefs.insert(QStringLiteral("showsplash"), false);
  prefs.insert(QStringLiteral("enabledockclick"), true);
}

void SavePrefs() {}

QVariant GetPref(const QString& key) { return prefs.value(key.toLower()); }

void SetPref(const QString& key, const QVariant& value) { prefs.insert(key.toLower(), value); }
}  // namespace PreferenceManager
