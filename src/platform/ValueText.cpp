#include "platform/ValueText.h"

#include <cmath>
#include <limits>

namespace {
// C-locale prefix parse: sign, digits, one decimal point, an exponent only when digits follow it.
double parsePrefix(const QByteArray& text) {
  const char* p = text.constData();
  const char* end = p + text.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  QByteArray number;
  if (p < end && (*p == '+' || *p == '-')) number += *p++;
  bool digits = false;
  while (p < end && *p >= '0' && *p <= '9') { number += *p++; digits = true; }
  if (p < end && *p == '.') {
    number += *p++;
    while (p < end && *p >= '0' && *p <= '9') { number += *p++; digits = true; }
  }
  if (!digits) return 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    QByteArray exponent = "e";
    if (q < end && (*q == '+' || *q == '-')) exponent += *q++;
    bool expDigits = false;
    while (q < end && *q >= '0' && *q <= '9') { exponent += *q++; expDigits = true; }
    if (expDigits) number += exponent;
  }
  // Not strtod: the application sets the C library's locale from the user's, and a decimal comma
  // there would cut "1.5" to 1. QByteArray reads the C locale always.
  bool ok = false;
  const double value = number.toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0;
}
}  // namespace

QByteArray ValueText::ToText(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? "True" : "False";
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: return QByteArray::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      // A whole number well inside a double's exact range reads the same either way, and the
      // integer form is much cheaper: every shot record holds its time as one.
      if (std::abs(d) < 1e15 && d == std::trunc(d))
        return QByteArray::number(qint64(d));
      return QByteArray::number(d, 'g', 17);
    }
    case QMetaType::QByteArray: return value.toByteArray();
    case QMetaType::QString: return value.toString().toUtf8();
    default: return value.isValid() ? value.toByteArray() : QByteArray();
  }
}

double ValueText::ToDouble(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    default: return parsePrefix(ToText(value));
  }
}

int32_t ValueText::ToInt(const QVariant& value) { return Whole(ToDouble(value)); }

bool ValueText::ToBool(const QVariant& value) {
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  const QByteArray text = ToText(value).trimmed();
  if (text.compare("true", Qt::CaseInsensitive) == 0) return true;
  return ToDouble(value) != 0;
}

int32_t ValueText::Whole(double value) {
  if (std::isnan(value)) return 0;
  if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(std::trunc(value));
}
