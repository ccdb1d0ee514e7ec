/*
 * Tests ValueText's conversions between QVariant values and stored text: reading text as integer,
 * real and truth value, writing values as text that reads back equal, and using '.' whatever the C
 * numeric locale is. The table's rows show the reading rules, such as leading blanks and trailing
 * letters being passed over and "true" matching in any case.
 */
#include "platform/ValueText.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

TEST(ValueText, StoredTextReadsAsNumbersAndTruthValues) {
  struct Case {
    QByteArray text;
    int32_t integer;
    double real;
    bool truth;
  };
  // "1.5" reads as integer 1 and "-1.9" as -1, cutting toward zero; "99999999999" clamps to the
  // int32 maximum yet keeps its real value; "1e999" reads as 0 and false; "2e" stops before the
  // bare exponent; the NUL ends the text after "7".
  const Case cases[] = {
      {"", 0, 0, false},          {"5", 5, 5, true},          {"  -12px", -12, -12, true},
      {"True", 0, 0, true},       {"tRUE", 0, 0, true},       {"False", 0, 0, false},
      {"0", 0, 0, false},         {"1.5", 1, 1.5, true},      {"-1.9", -1, -1.9, true},
      {".", 0, 0, false},         {"-", 0, 0, false},         {"abc", 0, 0, false},
      {"1e3", 1000, 1000, true},  {"2e", 2, 2, true},         {"1e999", 0, 0, false},
      {"99999999999", std::numeric_limits<int32_t>::max(), 99999999999.0, true},
      {QByteArray("7\x00" "9", 3), 7, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toHex().constData());
    EXPECT_EQ(ValueText::ToInt(QVariant(c.text)), c.integer);
    EXPECT_DOUBLE_EQ(ValueText::ToDouble(QVariant(c.text)), c.real);
    EXPECT_EQ(ValueText::ToBool(QVariant(c.text)), c.truth);
  }
}

TEST(ValueText, ValuesWrittenAsTextReadBackEqual) {
  for (const QVariant& v : {QVariant(true), QVariant(false), QVariant(0), QVariant(-32768), QVariant(900),
                            QVariant(std::numeric_limits<int32_t>::min()), QVariant(0.1), QVariant(-2.5e-7)}) {
    const QVariant text(ValueText::ToText(v));
    switch (v.typeId()) {
      case QMetaType::Bool: EXPECT_EQ(ValueText::ToBool(text), v.toBool()); break;
      case QMetaType::Int: EXPECT_EQ(ValueText::ToInt(text), v.toInt()); break;
      // The reals: exact equality, since the text must read back to the very same double.
      default: EXPECT_EQ(ValueText::ToDouble(text), v.toDouble()) << text.toByteArray().constData(); break;
    }
  }
  EXPECT_EQ(ValueText::ToText(true), "True");
  EXPECT_EQ(ValueText::ToText(5), "5");
}

// Reals as stored files hold them: whole numbers without a point or exponent (a shot's time), and
// 17 significant digits otherwise, so each reads back to the same double.
TEST(ValueText, RealsAreWrittenAsStoredFilesHoldThem) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{3000000000.0, "3000000000"}, {0.0, "0"},         {-0.0, "0"},
               {-42.0, "-42"},               {0.5, "0.5"},       {999999999999999.0, "999999999999999"},
               {1e15, "1000000000000000"},   {1e17, "1e+17"},    {1.0 / 3, "0.33333333333333331"}};
  for (const auto& c : cases) EXPECT_EQ(ValueText::ToText(QVariant(c.value)), QByteArray(c.text)) << c.text;
}

namespace {
// Switches LC_NUMERIC to a locale with a decimal comma: one the machine has, or else German
// compiled by localedef into a folder of the test's own (LOCPATH), so a bare machine runs it too.
bool switchToADecimalComma(const QTemporaryDir& folder) {
  // After setlocale, localeconv tells whether this locale writes a decimal comma.
  const auto comma = [] { return *std::localeconv()->decimal_point == ','; };
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name) && comma()) return true;
  QProcess localedef;
  localedef.start(QStringLiteral("localedef"),
                  {"-i", "de_DE", "-f", "UTF-8", "-c", folder.filePath(QStringLiteral("de_DE.UTF-8"))});
  if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit) return false;
  // glibc's setlocale looks for compiled locales in LOCPATH, here the test's own folder.
  qputenv("LOCPATH", QFile::encodeName(folder.path()));
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && comma();
}
}  // namespace

TEST(ValueText, DecimalPointDoesNotFollowTheUsersLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied, since the string setlocale returns may be overwritten by its next call.
  const std::string saved = previous ? previous : "C";
  const QByteArray savedLocPath = qgetenv("LOCPATH");
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const bool switched = switchToADecimalComma(folder);
  // The checks run even when no switch happened; that failure is reported only after locale and
  // LOCPATH are put back.
  EXPECT_DOUBLE_EQ(ValueText::ToDouble(QVariant(QByteArray("1.5"))), 1.5);
  EXPECT_EQ(ValueText::ToText(QVariant(2.25)), QByteArray("2.25"));
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (savedLocPath.isNull())
    qunsetenv("LOCPATH");
  else
    qputenv("LOCPATH", savedLocPath);
  ASSERT_TRUE(switched) << "no locale with a decimal comma could be had (localedef from the locales package)";
}
