#include "platform/StandardError.h"

#include <cstdio>

// Writes one prefixed line to stderr in the locale's encoding and flushes it at once.
void StandardError::Tell(const QString& text) {
  const QByteArray line = "vellicor: " + text.toLocal8Bit() + '\n';
  std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
  std::fflush(stderr);
}
