/*
 * Tests a list of variants that is written to and read from a byte string. In that string, each
 * element is two big-endian length bytes followed by the element's own bytes. Writing turns each
 * element into bytes, so numbers and Booleans go in as their text. Reading gives back byte arrays
 * and appends them after whatever the list already holds. A record that runs past the end keeps
 * the bytes that are there. Length reports the last index, so an empty list gives -1.
 */
#include "shell/VectorStorage.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// Wraps each byte array in a QVariant, so a case can list its elements the way they are stored.
QList<QVariant> texts(std::initializer_list<QByteArray> list) {
  QList<QVariant> out;
  for (const QByteArray& t : list) out.append(t);
  return out;
}

// Turns the elements back into byte arrays, so results compare against plain lists whatever
// variant type they hold.
QList<QByteArray> bytesOf(const VectorStorage& v) {
  QList<QByteArray> out;
  for (const QVariant& e : v.Elements) out.append(e.toByteArray());
  return out;
}

// "prvw", "Preview", "emal", "Mail", "sfri", "Safari".
const QByteArray kApps = hex("0004" "70727677" "0007" "50726576696577" "0004" "656d616c" "0004" "4d61696c"
                             "0004" "73667269" "0006" "536166617269");
}  // namespace

TEST(VectorStorage, WritesTheStringForm) {
  struct Case {
    const char* name;
    QList<QVariant> elements;
    QByteArray expected;
  };
  const Case cases[] = {
      {"three texts", texts({"ab", "", "xyz"}), hex("000261620000000378797a")},
      {"empty list", {}, QByteArray()},
      {"empty element", texts({""}), hex("0000")},
      {"any byte kept", texts({QByteArray("\x00\r\n\xff", 4)}), hex("0004000d0aff")},
      {"creator pairs", texts({"prvw", "Preview", "emal", "Mail", "sfri", "Safari"}), kApps},
      {"integer and Boolean as text", {QVariant(5), QVariant(true)}, hex("0001350004") + "True"},
  };
  for (const Case& c : cases) {
    VectorStorage v;
    for (const QVariant& e : c.elements) v.Append(e);
    EXPECT_EQ(v.GetVString().toHex(' '), c.expected.toHex(' ')) << c.name;
  }
  // Six elements of 4, 7, 4, 4, 4 and 6 bytes, plus two length bytes each, make 29 + 12 = 41
  // bytes, the same length the nesting test expects.
  EXPECT_EQ(kApps.size(), 41);
  EXPECT_TRUE(kApps.startsWith(hex("000470727677000750726576696577")));
}

TEST(VectorStorage, NestsAListAsOneElement) {
  VectorStorage inner;
  for (const char* t : {"prvw", "Preview", "emal", "Mail", "sfri", "Safari"}) inner.Append(QByteArray(t));
  VectorStorage outer;
  // The whole string form goes in as one element, so the outer string is two length bytes saying
  // 41, then kApps unchanged.
  outer.Append(inner.GetVString());
  const QByteArray s = outer.GetVString();
  EXPECT_EQ(s.left(2), hex("0029"));
  EXPECT_EQ(s.mid(2), kApps);

  VectorStorage back;
  back.SetVString(s);
  // Length 0 means one element: the nested string is only split into its six parts when it is read
  // on its own.
  ASSERT_EQ(back.Length(), 0);
  VectorStorage innerBack;
  innerBack.SetVString(back.Elements[0].toByteArray());
  EXPECT_EQ(bytesOf(innerBack), (QList<QByteArray>{"prvw", "Preview", "emal", "Mail", "sfri", "Safari"}));
}

TEST(VectorStorage, ReadsAnyBytes) {
  struct Case {
    const char* name;
    QByteArray input;
    QList<QByteArray> expected;
  };
  const Case cases[] = {
      {"three texts", hex("000261620000000378797a"), {"ab", "", "xyz"}},
      {"empty input gives one empty element", QByteArray(), {""}},
      {"short record", hex("00056162"), {"ab"}},
      {"trailing CR", hex("000261620d"), {"ab", ""}},
      {"trailing LF", hex("000261620a"), {"ab", ""}},
      {"trailing CR LF", hex("000261620d0a"), {"ab", ""}},
      {"single byte", hex("41"), {""}},
      {"length bytes only", hex("0003"), {""}},
      {"NUL and line ends inside", hex("0004000d0aff"), {QByteArray("\x00\r\n\xff", 4)}},
      {"lengths near the end", hex("ffff41"), {"A"}},
  };
  // Empty input and a lone byte each give one empty element. A length running past the end keeps
  // what is there: 5 over "ab" gives "ab".
  for (const Case& c : cases) {
    VectorStorage v;
    v.SetVString(c.input);
    EXPECT_EQ(bytesOf(v), c.expected) << c.name;
    // However an element was written, reading it back always gives a byte array, never text.
    for (const QVariant& e : v.Elements) EXPECT_EQ(e.typeId(), QMetaType::QByteArray) << c.name;
  }
}

TEST(VectorStorage, LengthBytesOfLongElements) {
  // 256 is the first size that needs the high length byte (1, then 0), making 258 bytes in all.
  // 65535 is the most that two bytes hold.
  for (int size : {256, 65535}) {
    VectorStorage v;
    v.Append(QByteArray(size, 'x'));
    const QByteArray s = v.GetVString();
    EXPECT_EQ(s.size(), size + 2);
    EXPECT_EQ(uint8_t(s[0]) * 256 + uint8_t(s[1]), size);
    VectorStorage back;
    back.SetVString(s);
    EXPECT_EQ(bytesOf(back), QList<QByteArray>{QByteArray(size, 'x')});
  }
}

TEST(VectorStorage, RefusesAnElementTooLongForTwoLengthBytes) {
  TempXdg xdg;
  LogCapture log(xdg);
  VectorStorage v;
  v.Append(QByteArray("a"));
  // One past what two length bytes hold: the element is left out with one log line, so its
  // neighbours keep their own lengths.
  v.Append(QByteArray(65536, 'x'));
  v.Append(QByteArray("b"));
  // The record after the long one must still read back right.
  VectorStorage back;
  back.SetVString(v.GetVString());
  EXPECT_EQ(bytesOf(back), (QList<QByteArray>{"a", "b"}));
  EXPECT_EQ(log.count("VectorStorage: element of 65536 bytes is too long to store; left out"), 1);
}

TEST(VectorStorage, ListOperations) {
  VectorStorage v;
  EXPECT_EQ(v.Length(), -1);
  v.SetVString(hex("0001610001620005"));  // a, b, then a record promising 5 bytes with none
  v.SetVString(hex("0002787900017a"));     // appends after what is there
  // The record promising 5 bytes reads as an empty element, and the second call appends after it
  // rather than replacing the list.
  EXPECT_EQ(bytesOf(v), (QList<QByteArray>{"a", "b", "", "xy", "z"}));
  // Five elements, so Length gives 4, the last index.
  EXPECT_EQ(v.Length(), 4);

  VectorStorage ab;
  ab.Append(QByteArray("a"));
  ab.Append(QByteArray("b"));
  // Copies, so that front and back each start from a, b.
  VectorStorage front = ab, back = ab;
  front.Insert(QByteArray("x"), 0);
  // An index equal to the size appends at the end; one past that throws, as the checks below show.
  back.Insert(QByteArray("x"), 2);
  EXPECT_EQ(bytesOf(front), (QList<QByteArray>{"x", "a", "b"}));
  EXPECT_EQ(bytesOf(back), (QList<QByteArray>{"a", "b", "x"}));
  front.remove(1);
  EXPECT_EQ(bytesOf(front), (QList<QByteArray>{"x", "b"}));
  EXPECT_EQ(front.GetData(1).toByteArray(), "b");

  EXPECT_THROW(ab.Insert(QByteArray("x"), 3), std::out_of_range);
  EXPECT_THROW(ab.remove(-1), std::out_of_range);
  EXPECT_THROW(ab.GetData(2), std::out_of_range);
  // The calls that threw left the list as it was.
  EXPECT_EQ(bytesOf(ab), (QList<QByteArray>{"a", "b"}));
}
