#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The per-language texts behind LocalizedStrings: files "<language>.txt" in "Languages" folders.
namespace LanguageTexts {
// The folders searched, first match wins: the user's data folder, then the program's resources.
QStringList Folders();
// The file names tried for the user's language (QLocale()), most specific first: "de_DE.txt", "de.txt".
QStringList FileNames();
// Reads one language file: "key=text" lines, "#" comments, escapes \r \n \t \\ in the text.
// Any bytes are accepted; a line without "=" is skipped.
QHash<QByteArray, QString> Parse(const QByteArray& content);
// The text for key in the user's language; a null QString when no language file has it.
QString Text(const QByteArray& key);
}  // namespace LanguageTexts
