#pragma once
#include <QString>
#include <QVariant>

// The process-wide preference store and the preferences file "Vellicor Prefs".
// Keys are compared without regard to letter case.
namespace PreferenceManager {
void LoadPrefs();
void SavePrefs();
QVariant GetPref(const QString& key);
void SetPref(const QString& key, const QVariant& value);
}  // namespace PreferenceManager
