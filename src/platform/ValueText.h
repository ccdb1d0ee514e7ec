#pragma once
#include <QByteArray>
#include <QVariant>
#include <cstdint>

// The value-to-text and text-to-value conversions used for everything stored as text
// (preferences, value lists, shot records). Texts are bytes; nothing here changes their encoding.
// None of these throws: empty or malformed text reads as 0 or False.
class ValueText {
public:
  // Booleans as "True"/"False", integers in decimal, reals with enough digits to read back equal.
  static QByteArray ToText(const QVariant& value);
  // A decimal number at the start of the text (leading blanks skipped, reading stops at the first
  // character that cannot continue it); 0 when there is none.
  static double ToDouble(const QVariant& value);
  static int32_t ToInt(const QVariant& value);
  // "True" in any letter case, or a non-zero number; everything else is False.
  static bool ToBool(const QVariant& value);
  // The one real-to-integer conversion for pixel counts: toward zero, clamped to 32 bits.
  static int32_t Whole(double value);
};
