#pragma once
#include <QRect>
#include <QSize>
#include <QWidget>

#include <gtest/gtest.h>

// The window edges a control keeps its distance to when its window is resized.
namespace EdgeFollowing {
enum : int { L = 1, T = 2, R = 4, B = 8 };

struct LaidOut {
  const char* name;
  QRect rect;   // in the window's area at its laid-out size
  int follows;  // L, T, R and B as they apply
};

// A control in an area resized from laidOutArea to area: an edge it follows keeps its distance to
// that edge of the area; an axis following neither edge keeps the laid-out place and size; one
// following one edge keeps the size.
inline void ExpectInPlace(const QWidget* control, const LaidOut& c, const QSize& area, const QSize& laidOutArea) {
  const QRect at = control->geometry();
  const QRect& was = c.rect;
  if (c.follows & L) { EXPECT_EQ(at.left(), was.left()) << c.name << " left"; }
  if (c.follows & T) { EXPECT_EQ(at.top(), was.top()) << c.name << " top"; }
  if (c.follows & R) {
    EXPECT_EQ(area.width() - at.left() - at.width(), laidOutArea.width() - was.left() - was.width()) << c.name << " right";
  }
  if (c.follows & B) {
    EXPECT_EQ(area.height() - at.top() - at.height(), laidOutArea.height() - was.top() - was.height())
        << c.name << " bottom";
  }
  if (!(c.follows & (L | R))) { EXPECT_EQ(at.left(), was.left()) << c.name << " left"; }
  if (!(c.follows & (T | B))) { EXPECT_EQ(at.top(), was.top()) << c.name << " top"; }
  if (!(c.follows & L) || !(c.follows & R)) { EXPECT_EQ(at.width(), was.width()) << c.name << " width"; }
  if (!(c.follows & T) || !(c.follows & B)) { EXPECT_EQ(at.height(), was.height()) << c.name << " height"; }
}
}  // namespace EdgeFollowing
