#pragma once
#include <QByteArray>
#include <QVariant>
#include <cstdint>

// An integer rectangle whose width and height may be negative while a selection is dragged.
class Rect {
public:
  Rect() = default;
  Rect(int32_t l, int32_t t, int32_t w, int32_t h) : left(l), top(t), width(w), height(h) {}

  // Edges wrap like the 32-bit platform integers instead of overflowing (undefined in C++).
  int32_t right() const { return int32_t(uint32_t(left) + uint32_t(width)); }
  int32_t bottom() const { return int32_t(uint32_t(top) + uint32_t(height)); }
  void SetRect(int32_t l, int32_t t, int32_t w, int32_t h);
  void Move(int32_t dx, int32_t dy) {
    SetRect(int32_t(uint32_t(left) + uint32_t(dx)), int32_t(uint32_t(top) + uint32_t(dy)), width, height);
  }
  // Strict inside test on the raw edges: a point on an edge is outside.
  bool ContainsPoint(int32_t x, int32_t y) const;
  int32_t AbsBottom() const;
  int32_t AbsTop() const;
  int32_t AbsLeft() const;
  int32_t AbsRight() const;
  int32_t AbsWidth() const;
  int32_t AbsHeight() const;
  void Resize(int32_t dw, int32_t dh);
  // Corner 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left within 6 pixels, else -1.
  int32_t GetSelPointIndex(int32_t x, int32_t y) const;
  int32_t GetPointX(int32_t i) const;
  int32_t GetPointY(int32_t i) const;
  // Top, left, bottom, right as big-endian 16-bit values.
  QByteArray MacRect() const;
  // Places a QWidget held in target on this rectangle; anything else is logged.
  void Apply(const QVariant& target) const;
  // Four big-endian signed 16-bit values: left, top, width, height.
  QByteArray Serialize() const;
  // Reads the serial form; anything that is not 8 bytes gives the empty rectangle.
  void Deserialize(const QByteArray& s);
  bool isEmpty() const { return width == 0 && height == 0; }
  // An independent copy.
  Rect Clone() const { return *this; }

  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};
