#include "platform/dialogs/CompletedName.h"

#include "platform/desktop/NewFile.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/dialogs/ReplaceQuestion.h"

#include <QDir>
#include <QFileInfo>

bool CompletedName::MayWrite(const QString& typed, const QString& written, QWidget* over) {
  const QFileInfo target(written);
  // A link to a folder too: typed whole, the dialog would have opened it, not returned it.
  if (target.isDir()) {
    MessageBoxes::Show(QStringLiteral("Nothing was saved: \"%1\" is a folder, and a file cannot replace it. "
                                      "Choose another name.")
                           .arg(QDir::toNativeSeparators(written)),
                       over);
    return false;
  }
  if (!NewFile::Taken(written)) return true;
  // The dialog asked about what it could see at the name it returned: not a dangling link.
  const bool dialogAsked = written == typed && target.exists();
  return dialogAsked || ReplaceQuestion::Ask(written, over);
}
