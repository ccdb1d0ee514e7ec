#include "shell/Rect.h"

#include "LogCapture.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }
}  // namespace

TEST(Rect, EdgesAndNormalisingAccessors) {
  struct Case {
    Rect r;
    int right, bottom, absLeft, absTop, absRight, absBottom, absWidth, absHeight;
  };
  const Case cases[] = {
      {Rect(10, 20, 100, 50), 110, 70, 10, 20, 110, 70, 100, 50},
      {Rect(110, 70, -100, -50), 10, 20, 10, 20, 110, 70, 100, 50},
      // Wholly left of and above the origin: only the larger edge's absolute value is taken.
      {Rect(-100, -40, 50, 20), -50, -20, -100, -40, 50, 20, 50, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r.left << "," << c.r.top << "," << c.r.width << "," << c.r.height);
    EXPECT_EQ(c.r.right(), c.right);
    EXPECT_EQ(c.r.bottom(), c.bottom);
    EXPECT_EQ(c.r.AbsLeft(), c.absLeft);
    EXPECT_EQ(c.r.AbsTop(), c.absTop);
    EXPECT_EQ(c.r.AbsRight(), c.absRight);
    EXPECT_EQ(c.r.AbsBottom(), c.absBottom);
    EXPECT_EQ(c.r.AbsWidth(), c.absWidth);
    EXPECT_EQ(c.r.AbsHeight(), c.absHeight);
  }
}

TEST(Rect, ContainsPointIsStrict) {
  struct Case {
    Rect r;
    int x, y;
    bool inside;
  };
  const Case cases[] = {
      {Rect(10, 20, 100, 50), 11, 21, true},   {Rect(10, 20, 100, 50), 109, 69, true},
      {Rect(10, 20, 100, 50), 10, 30, false},  {Rect(10, 20, 100, 50), 110, 30, false},
      {Rect(10, 20, 100, 50), 50, 20, false},  {Rect(10, 20, 100, 50), 50, 70, false},
      {Rect(110, 70, -100, -50), 50, 40, true}, {Rect(5, 5, 0, 30), 5, 10, false},
      {Rect(5, 5, 0, 30), 6, 10, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.r.ContainsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
}

// The area (10, 20) to (110, 70) dragged out from each of its four corners: the normalised edges,
// the inside test, the corners by number and the corner hit test all describe the same area.
TEST(Rect, EveryDrawingDirectionCoversTheSameArea) {
  const struct {
    const char* name;
    Rect r;
    int cornerAtTopLeft;  // the raw corner number that lies at the area's top-left corner
  } forms[] = {
      {"down and right", Rect(10, 20, 100, 50), 0},
      {"up and right", Rect(10, 70, 100, -50), 3},
      {"down and left", Rect(110, 20, -100, 50), 1},
      {"up and left", Rect(110, 70, -100, -50), 2},
  };
  const struct {
    int x, y;
    bool inside;
  } points[] = {
      {11, 21, true},  {109, 21, true}, {11, 69, true},  {109, 69, true}, {60, 45, true},
      {10, 45, false}, {110, 45, false}, {60, 20, false}, {60, 70, false}, {9, 45, false},
      {111, 45, false}, {60, 19, false}, {60, 71, false},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.r.AbsLeft(), 10);
    EXPECT_EQ(f.r.AbsTop(), 20);
    EXPECT_EQ(f.r.AbsRight(), 110);
    EXPECT_EQ(f.r.AbsBottom(), 70);
    EXPECT_EQ(f.r.AbsWidth(), 100);
    EXPECT_EQ(f.r.AbsHeight(), 50);
    for (const auto& p : points) EXPECT_EQ(f.r.ContainsPoint(p.x, p.y), p.inside) << p.x << "," << p.y;
    // Corner numbers for GetPointX/GetPointY name the area's corners clockwise from the top left,
    // whatever the signs; beyond 0 to 3 they give 0.
    const QPoint corners[] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(QPoint(f.r.GetPointX(i), f.r.GetPointY(i)), corners[i]) << "corner " << i;
    for (int i : {-1, 4}) EXPECT_EQ(QPoint(f.r.GetPointX(i), f.r.GetPointY(i)), QPoint(0, 0)) << "corner " << i;
    // The hit test names the raw corners: the one at the top-left of the area goes by the signs,
    // and the opposite corner is two further on.
    EXPECT_EQ(f.r.GetSelPointIndex(12, 22), f.cornerAtTopLeft);
    EXPECT_EQ(f.r.GetSelPointIndex(108, 68), (f.cornerAtTopLeft + 2) % 4);
    EXPECT_EQ(f.r.GetSelPointIndex(60, 45), -1);
    // Five pixels off is near, six is not.
    EXPECT_EQ(f.r.GetSelPointIndex(15, 25), f.cornerAtTopLeft);
    EXPECT_EQ(f.r.GetSelPointIndex(16, 20), -1);
    EXPECT_EQ(f.r.GetSelPointIndex(10, 14), -1);
  }
}

TEST(Rect, CornerHitTest) {
  struct Case {
    Rect r;
    int x, y, corner;
  };
  const Case cases[] = {
      {Rect(10, 20, 100, 50), 12, 22, 0},  {Rect(10, 20, 100, 50), 15, 68, 3},
      {Rect(10, 20, 100, 50), 108, 17, 1}, {Rect(10, 20, 100, 50), 106, 74, 2},
      {Rect(10, 20, 100, 50), 16, 20, -1}, {Rect(10, 20, 100, 50), 12, 45, -1},
      {Rect(0, 0, 4, 4), 4, 0, 0},          // near both sides: the left corner wins
      {Rect(110, 70, -100, -50), 110, 70, 0},  // numbers follow the raw edges
  };
  for (const Case& c : cases) EXPECT_EQ(c.r.GetSelPointIndex(c.x, c.y), c.corner) << c.x << "," << c.y;

  const Rect r(110, 70, -100, -50);
  EXPECT_EQ(r.GetPointX(0), 10);
  EXPECT_EQ(r.GetPointX(2), 110);
  EXPECT_EQ(r.GetPointY(1), 20);
  EXPECT_EQ(r.GetPointY(3), 70);
  EXPECT_EQ(r.GetPointX(4), 0);
  EXPECT_EQ(r.GetPointY(-1), 0);
}

TEST(Rect, SerialFormRoundTrip) {
  struct Case {
    Rect r;
    QByteArray bytes;
  };
  const Case cases[] = {
      {Rect(0, 0, 800, 590), hex("000000000320024e")},
      {Rect(-10, 20, -300, 40), hex("fff60014fed40028")},
      {Rect(-32768, 32767, 0, -1), hex("80007fff0000ffff")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.r.Serialize().toHex(' '), c.bytes.toHex(' '));
    Rect back(1, 2, 3, 4);
    back.Deserialize(c.bytes);
    EXPECT_EQ(QList<int>({back.left, back.top, back.width, back.height}),
              QList<int>({c.r.left, c.r.top, c.r.width, c.r.height}));
  }
  // Beyond 16 bits the value is held at the nearest end, keeping its side of the origin.
  EXPECT_EQ(Rect(40000, -40000, 0, 0).Serialize(), hex("7fff800000000000"));
}

TEST(Rect, DeserializeOfAWrongLengthGivesTheEmptyRectangle) {
  for (const QByteArray& s : {QByteArray(), hex("0001"), hex("00010002000300"), hex("000100020003000400")}) {
    Rect r(1, 2, 3, 4);
    r.Deserialize(s);
    EXPECT_TRUE(r.isEmpty()) << s.toHex().constData();
    EXPECT_EQ(QList<int>({r.left, r.top}), QList<int>({0, 0}));
  }
}

TEST(Rect, MacRectEmptinessAndClone) {
  EXPECT_EQ(Rect(10, 20, 100, 50).MacRect(), hex("0014000a0046006e"));
  EXPECT_TRUE(Rect(5, 5, 0, 0).isEmpty());
  EXPECT_FALSE(Rect(5, 5, 0, 10).isEmpty());

  Rect a(1, 2, 3, 4);
  Rect b = a.Clone();
  b.Move(10, 10);
  b.Resize(1, 1);
  EXPECT_EQ(QList<int>({a.left, a.top, a.width, a.height}), QList<int>({1, 2, 3, 4}));
  EXPECT_EQ(QList<int>({b.left, b.top, b.width, b.height}), QList<int>({11, 12, 4, 5}));
}

TEST(Rect, ApplyPlacesOnlyControls) {
  TempXdg xdg;
  LogCapture log(xdg);
  QPushButton button;
  button.setGeometry(0, 0, 10, 10);
  Rect(5, 6, 70, 30).Apply(QVariant::fromValue<QObject*>(&button));
  EXPECT_EQ(button.geometry(), QRect(5, 6, 70, 30));

  Rect(1, 1, 1, 1).Apply(QVariant(QByteArray("text")));
  QObject plain;
  Rect(1, 1, 1, 1).Apply(QVariant::fromValue(&plain));
  EXPECT_EQ(button.geometry(), QRect(5, 6, 70, 30));
  EXPECT_EQ(log.count("not a rect control"), 2);
}
