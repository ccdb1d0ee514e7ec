#include "shell/VectorStorage.h"

#include "platform/ValueText.h"
#include "shell/RunTools.h"

#include <stdexcept>

void VectorStorage::Append(const QVariant& value) { Elements.append(value); }

void VectorStorage::Insert(const QVariant& value, int32_t index) {
  if (index < 0 || index > Elements.size()) throw std::out_of_range("VectorStorage.Insert");
  Elements.insert(index, value);
}

void VectorStorage::remove(int32_t index) {
  if (index < 0 || index >= Elements.size()) throw std::out_of_range("VectorStorage.remove");
  Elements.removeAt(index);
}

QVariant VectorStorage::GetData(int32_t index) const {
  if (index < 0 || index >= Elements.size()) throw std::out_of_range("VectorStorage.GetData");
  return Elements.at(index);
}

QByteArray VectorStorage::GetVString() const {
  QByteArray result;
  for (const QVariant& element : Elements) {
    const QByteArray text = ValueText::ToText(element);
    if (text.size() > kMaxElementBytes) {
      // A longer element cannot be described by two length bytes; writing it would corrupt
      // every record after it.
      RunTools::DebugWrite(QStringLiteral("VectorStorage: element of %1 bytes is too long to store; left out")
                               .arg(text.size()));
      continue;
    }
    result.append(char(text.size() >> 8));
    result.append(char(text.size() & 0xFF));
    result.append(text);
  }
  return result;
}

void VectorStorage::SetVString(const QByteArray& s) {
  // Room for the whole elements at once: a store of 100,000 records reads 100,000 of these.
  qsizetype whole = 0;
  if (IsWhole(s, &whole)) Elements.reserve(Elements.size() + qMax<qsizetype>(whole, 1));
  ForEachElement(s, [this](const QByteArray& element) { Elements.append(element); });
}

void VectorStorage::ForEachElement(const QByteArray& s, const std::function<void(const QByteArray&)>& visit) {
  qsizetype pos = 0;
  // The body runs before the test: an empty input, or one or two trailing bytes, give one more
  // (empty or short) element.
  do {
    const int hi = pos < s.size() ? uint8_t(s[pos]) : 0;
    const int lo = pos + 1 < s.size() ? uint8_t(s[pos + 1]) : 0;
    const qsizetype length = hi * 256 + lo;
    const qsizetype start = pos + 2;
    const qsizetype available = start < s.size() ? s.size() - start : 0;
    visit(start < s.size() ? s.mid(start, qMin(length, available)) : QByteArray());
    pos = start + length;
  } while (pos < s.size());
}

bool VectorStorage::IsWhole(const QByteArray& s, qsizetype* count) {
  qsizetype pos = 0;
  qsizetype n = 0;
  while (pos < s.size()) {
    if (pos + 2 > s.size()) return false;
    pos += 2 + uint8_t(s[pos]) * 256 + uint8_t(s[pos + 1]);
    if (pos > s.size()) return false;
    ++n;
  }
  if (count) *count = n;
  return true;
}
