#include "platform/desktop/FreeFileName.h"

#include "platform/desktop/NewFile.h"

// Tries candidate names from 0 upward and returns the first that NewFile::Taken reports free.
QString FreeFileName(const std::function<QString(int)>& candidate, int tries) {
  for (int n = 0; n < tries; ++n) {
    const QString name = candidate(n);
    if (!NewFile::Taken(name)) return name;
  }
  return QString();
}
