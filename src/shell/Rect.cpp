#include "shell/Rect.h"

#include "shell/RunTools.h"

#include <QWidget>
#include <cstdlib>
#include <limits>

namespace {
// Values outside 16 bits are clamped rather than wrapped, so a stored rectangle stays on the
// same side of the origin.
void put16(QByteArray& out, int32_t v) {
  const int16_t clamped = int16_t(qBound<int32_t>(-32768, v, 32767));
  out.append(char(uint16_t(clamped) >> 8));
  out.append(char(uint16_t(clamped) & 0xFF));
}

int32_t get16(const QByteArray& in, int offset) {
  return int16_t(uint16_t(uint8_t(in[offset]) << 8 | uint8_t(in[offset + 1])));
}

bool near(int32_t a, int32_t b) { return std::abs(int64_t(a) - b) < 6; }

// The absolute value of the most negative integer does not fit; it stays as it is, as it would
// on the platform's wrapping integers.
int32_t abs32(int32_t v) { return v == std::numeric_limits<int32_t>::min() ? v : std::abs(v); }
}  // namespace

void Rect::SetRect(int32_t l, int32_t t, int32_t w, int32_t h) {
  left = l;
  top = t;
  width = w;
  height = h;
}

bool Rect::ContainsPoint(int32_t x, int32_t y) const {
  const bool inX = width > 0 ? (left < x && x < right()) : (right() < x && x < left);
  const bool inY = height > 0 ? (top < y && y < bottom()) : (bottom() < y && y < top);
  return inX && inY;
}

int32_t Rect::AbsLeft() const { return qMin(left, right()); }
int32_t Rect::AbsTop() const { return qMin(top, bottom()); }
int32_t Rect::AbsRight() const { return abs32(qMax(left, right())); }
int32_t Rect::AbsBottom() const { return abs32(qMax(top, bottom())); }
int32_t Rect::AbsWidth() const { return abs32(width); }
int32_t Rect::AbsHeight() const { return abs32(height); }

void Rect::Resize(int32_t dw, int32_t dh) {
  width = int32_t(uint32_t(width) + uint32_t(dw));
  height = int32_t(uint32_t(height) + uint32_t(dh));
}

int32_t Rect::GetSelPointIndex(int32_t x, int32_t y) const {
  if (near(x, left)) return near(y, top) ? 0 : near(y, bottom()) ? 3 : -1;
  if (near(x, right())) return near(y, top) ? 1 : near(y, bottom()) ? 2 : -1;
  return -1;
}

int32_t Rect::GetPointX(int32_t i) const {
  if (i == 0 || i == 3) return AbsLeft();
  if (i == 1 || i == 2) return AbsRight();
  return 0;
}

int32_t Rect::GetPointY(int32_t i) const {
  if (i == 0 || i == 1) return AbsTop();
  if (i == 2 || i == 3) return AbsBottom();
  return 0;
}

QByteArray Rect::MacRect() const {
  QByteArray out;
  put16(out, top);
  put16(out, left);
  put16(out, bottom());
  put16(out, right());
  return out;
}

void Rect::Apply(const QVariant& target) const {
  // Any QObject pointer type may arrive; only a widget (a control with a rectangle) is placed.
  QObject* object = target.metaType().flags().testFlag(QMetaType::PointerToQObject)
                        ? qvariant_cast<QObject*>(target)
                        : nullptr;
  QWidget* control = qobject_cast<QWidget*>(object);
  if (!control) {
    RunTools::DebugWrite(QStringLiteral("not a rect control"));
    return;
  }
  control->setGeometry(left, top, width, height);
}

QByteArray Rect::Serialize() const {
  QByteArray out;
  put16(out, left);
  put16(out, top);
  put16(out, width);
  put16(out, height);
  return out;
}

void Rect::Deserialize(const QByteArray& s) {
  if (s.size() != 8) {
    SetRect(0, 0, 0, 0);
    return;
  }
  SetRect(get16(s, 0), get16(s, 2), get16(s, 4), get16(s, 6));
}
