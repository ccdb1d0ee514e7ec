#pragma once
#include <QByteArray>
#include <QList>
#include <QVariant>
#include <cstdint>
#include <functional>

// An ordered list of values and its string form: for each element a 2-byte big-endian byte
// length, then the element's bytes. No count, separator or escaping; lists nest as elements.
class VectorStorage {
public:
  // The largest element the 2-byte length can describe.
  static constexpr int kMaxElementBytes = 65535;

  void Append(const QVariant& value);
  // Throws std::out_of_range for an index outside 0..count.
  void Insert(const QVariant& value, int32_t index);
  // Throws std::out_of_range for an index outside the list.
  void remove(int32_t index);
  // The last index: the count minus 1, so -1 for an empty list.
  int32_t Length() const { return int32_t(Elements.size()) - 1; }
  // Throws std::out_of_range for an index outside the list.
  QVariant GetData(int32_t index) const;
  // The string form. An element longer than kMaxElementBytes is left out with a log line.
  QByteArray GetVString() const;
  // Appends every element found in s, as text, after those already held. Never fails.
  void SetVString(const QByteArray& s);
  // Hands each element SetVString would append to visit, without holding them all, so a long
  // damaged input costs no memory.
  static void ForEachElement(const QByteArray& s, const std::function<void(const QByteArray&)>& visit);
  // True when s splits exactly into elements, nothing cut off at the end (the empty string
  // included); count (when given) receives the number of whole elements.
  static bool IsWhole(const QByteArray& s, qsizetype* count = nullptr);

  QList<QVariant> Elements;
};
