#pragma once
#include <QString>

class QWidget;

// A save dialog asks before a name typed whole replaces the file there. A name typed without an
// extension gets it only after the dialog has closed, so nobody was asked about the name then
// written; nor about a link that points nowhere, which the dialog takes for a free name. Every save
// that takes its name from a dialog checks the name it writes here, so that the two are alike.
class CompletedName {
public:
  // typed: the name the dialog returned; written: the name the file is saved under (typed with an
  // extension added, or typed itself). True when the save may go on: nothing is at written, the
  // dialog asked about it already, or the user said yes to replacing it. A folder at written is
  // never replaced by a file: the user is told, naming it, and it stays as it is.
  static bool MayWrite(const QString& typed, const QString& written, QWidget* over = nullptr);
};
