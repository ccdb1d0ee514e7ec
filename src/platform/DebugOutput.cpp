#include "platform/DebugOutput.h"

#include <cstdio>

QString DebugOutput::Truncate(const QString& text) {
  int units = 0;
  for (int chars = 0; units < text.size() && chars < kMaxCharacters; ++chars)
    units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
  return text.left(units);
}

void DebugOutput::Write(const QString& text) {
  const QByteArray line = Truncate(text).toUtf8() + '\n';
  std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
  std::fflush(stderr);
}
