#include "platform/FreeFileName.h"

#include <QFileInfo>

// Returns the first unused name among candidate(0..tries-1), where a dangling link counts as used;
// returns empty when none is free.
QString FreeFileName(const std::function<QString(int)>& candidate, int tries) {
  for (int n = 0; n < tries; ++n) {
    const QString name = candidate(n);
    const QFileInfo info(name);
    if (!info.exists() && !info.isSymLink()) return name;
  }
  return QString();
}
