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
