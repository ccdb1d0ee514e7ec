#pragma once
#include <QString>
#include <QStringList>

// A named file type by which file dialogs and drop targets filter, registered with the
// process the first time it is turned into text.
class FileType {
public:
  QString Name;
  // File-name extensions separated by ";", each with its leading "." (".mov;.qt"); empty for none.
  QString Extensions;
  QString MacType;
  QString MacCreator;

  // The registered name; the first call registers the type (once per object).
  QString ToText();

  // The registered types in the order they were registered.
  static QStringList RegisteredNames();
  // A Qt name filter for the registered type of that name: "name (*.a *.b)"; a type without
  // extensions accepts every file. Empty for a name nobody registered.
  static QString NameFilter(const QString& registeredName);

private:
  bool registered_ = false;
};
