#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The process-wide preference store and the preferences file "Vellicor Prefs" in the user's
// preferences folder. Keys are compared without regard to ASCII letter case; a key keeps the case
// it was last written with. Values are QVariant holding bool, int or QByteArray; every value read
// from the file is a QByteArray, which readers convert with ValueText. Keys and texts are bytes
// and are written back byte for byte.
namespace PreferenceManager {
// The longest preferences file read: every value fits in 65,535 bytes, and there are a few dozen.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
// The longest watermark text kept, in characters; a shot record must still fit one element.
constexpr int kMaxWatermarkChars = 4096;
// The text cut to kMaxWatermarkChars, never inside a character.
QString BoundWatermark(const QString& text);
// Sets the defaults, overlays the file's pairs and then, on every path, creates the four hot-key
// objects of GlobalCapture from the preferences.
void LoadPrefs();
// Copies the four hot-key strings into the store and replaces the file atomically. Returns true
// only when the file was written; every failure is logged.
bool SavePrefs();
// The value under key; a missing key logs "No such prefkey: <key>" and gives an empty QByteArray.
QVariant GetPref(const QString& key);
void SetPref(const QString& key, const QVariant& value);
// Stores the defaults; entries without a default are left as they are.
void RestoreDefaultPrefs();
// Replaces the four hot-key objects with new ones loaded from "objectkey", "invokekey",
// "screenshotkey" and "regionkey".
void InitPrefs();
// Makes the preferences folder when missing (private to the user). When it cannot be made, or
// cannot be written, no setting can be kept: standard error names the folder and the system's
// reason, and the start-up message is shown, once; the run goes on. False then.
bool MakePrefsFolder();
// True after MakePrefsFolder told that the folder cannot be used: a failed save needs no word more.
bool FolderFailureTold();
// The path of "Vellicor Prefs" in the preferences folder, whether or not it exists.
QString PrefFile();
// Every entry in the store's order; for the file writer and tests.
QList<QPair<QByteArray, QVariant>> Entries();
// Drops the store, the hot-key objects and what loading noted; for tests.
void Reset();
}  // namespace PreferenceManager
