/*
 * Tests the file-type registry: the three built-in types register once and in order however often
 * initialization runs, each carries its extensions and Mac type and creator codes, and dialog name
 * filters come from a registered type's extensions, with an empty filter for an unknown name; a
 * type made by hand joins the registry on its first conversion to text.
 */
#include "shell/FileTypes.h"

#include <gtest/gtest.h>

TEST(FileTypes, RegistersTheThreeTypesOnceInOrder) {
  FileTypes::_Initialize();
  // A second call on purpose: it must add no duplicate, which the count of one per name below
  // checks.
  FileTypes::_Initialize();
  const QStringList names = FileType::RegisteredNames();
  const QStringList ours{"text", "video/quicktime", "any"};
  for (const QString& name : ours) EXPECT_EQ(names.count(name), 1) << name.toStdString();
  EXPECT_LT(names.indexOf("text"), names.indexOf("video/quicktime"));
  EXPECT_LT(names.indexOf("video/quicktime"), names.indexOf("any"));

  ASSERT_NE(FileTypes::pVideoQuicktime, nullptr);
  EXPECT_EQ(FileTypes::pText->MacType, "TEXT");
  EXPECT_EQ(FileTypes::pText->MacCreator, "R*ch");
  EXPECT_EQ(FileTypes::pVideoQuicktime->Extensions, ".moov;.mov;.qt");
  EXPECT_EQ(FileTypes::pVideoQuicktime->MacType, "MooV");
  EXPECT_EQ(FileTypes::pAny->MacCreator, "????");
}

TEST(FileTypes, NameFiltersForDialogs) {
  const struct {
    const char* name;
    const char* filter;
  } cases[] = {
      {"any", "any (*)"},
      {"video/quicktime", "video/quicktime (*.moov *.mov *.qt)"},
      {"text", "text (*)"},
      {"image/png", ""},  // not ours: no filter rather than a wrong one
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FileTypes::NameFilter(c.name), QString(c.filter)) << c.name;
}

TEST(FileTypes, AFileTypeRegistersOnTheFirstConversionOnly) {
  FileType type;
  type.Name = "application/x-vellicor-test";
  // No leading dot, a space after a separator and a trailing separator, yet the expected filter
  // reads *.png *.jpg.
  type.Extensions = "png; .jpg;";
  EXPECT_EQ(FileType::NameFilter(type.Name), QString());
  EXPECT_EQ(type.ToText(), type.Name);
  EXPECT_EQ(type.ToText(), type.Name);
  EXPECT_EQ(FileType::RegisteredNames().count(type.Name), 1);
  EXPECT_EQ(FileType::NameFilter(type.Name), "application/x-vellicor-test (*.png *.jpg)");
}
