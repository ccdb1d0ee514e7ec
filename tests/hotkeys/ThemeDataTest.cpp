/*
 * Tests how ThemeData reads a theme folder: it parses themedata.txt into name/value entries,
 * decides Valid() from the entries and from the files they name, and builds a scene from the
 * picture and an optional mask. Entries are separated by ';', line breaks are dropped, and a value
 * is the text between quotes. Validity needs the data file, a picture that is a readable image
 * lying directly in the folder, a mask that lies in the folder if one is named, and a system
 * version at least the ThemeMinimumOS entry. The fixture logs to a temp folder so the tests can
 * read back what was reported, and the static Coordinate bounds geometry fields.
 */
#include "hotkeys/ThemeData.h"
#include "support/HangGuard.h"
#include "hotkeys/ThemeFixtures.h"
#include "platform/SystemVersion.h"
#include "platform/ValueText.h"
#include "support/TempXdg.h"

#include <QFile>
#include <QRect>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace ThemeFixtures;

namespace {
class ThemeDataTest : public ::testing::Test {
protected:
  // The version handler is process-wide; clearing it gives later tests the real answer.
  void TearDown() override { SystemVersion::SetHandler({}); }

  // A theme folder whose "themedata.txt" is exactly the given bytes, with its pictures.
  QString themeWith(const QByteArray& data, const QString& name = "T") {
    // Each call needs a folder name of its own, which is why the loops number their folders.
    const QString folder = xdg.root() + "/" + name;
    writePictures(folder);
    writeFile(folder + "/themedata.txt", data);
    return folder;
  }

  TempXdg xdg;
  // Turns logging on in the temp folder, so that log.has can read what ThemeData reported.
  Log log{xdg};
};

// Appended to the data so that the picture checks pass and only the entry under test decides
// validity.
const QByteArray kPictures = "ThemePicture = \"face.png\"; ThemeMask = \"face-mask.png\";";
}  // namespace

TEST_F(ThemeDataTest, LineBreaksCarryNoMeaning) {
  const QByteArray crlf = "ThemeName = \"Ice\";\r\nThemeCopyright = \"Us\";\r\n" + kPictures;
  const QByteArray lf = "ThemeName = \"Ice\";\nThemeCopyright = \"Us\";\n" + kPictures;
  const QByteArray one = "ThemeName = \"Ice\"; ThemeCopyright = \"Us\"; " + kPictures;
  // "Theme\nName" still reads as ThemeName, so line breaks are removed before parsing rather than
  // taken as spaces.
  const QByteArray split = "Theme\nName =\r\n \"Ice\"\n;ThemeCopy\rright = \"Us\";" + kPictures;
  int n = 0;
  for (const QByteArray& data : {crlf, lf, one, split}) {
    ThemeData theme(themeWith(data, QString::number(n++)));
    EXPECT_TRUE(theme.Valid()) << data.constData();
    EXPECT_EQ(theme.Name(), "Ice") << data.constData();
    EXPECT_EQ(theme.Copyright(), "Us") << data.constData();
  }
}

TEST_F(ThemeDataTest, EntriesParse) {
  // Names are trimmed. The value runs from the first quote to the next quote or to the end, and
  // text after it is dropped; with no quotes the value is empty. ';' splits entries even inside
  // quotes, so "Ice; Age" yields Ice. Without '=' the whole trimmed entry becomes the name, and an
  // '=' inside the quotes stays in the value.
  const struct {
    const char* text;
    const char* name;
    const char* value;
  } cases[] = {
      {"ThemeName = \"Ice\";", "ThemeName", "Ice"},
      {"  ThemeName   =\"  Ice Age \"", "ThemeName", "  Ice Age "},
      {"ThemeName = \"Ice\" trailing words;", "ThemeName", "Ice"},
      {"ThemeName = \"Ice; Age\"", "ThemeName", "Ice"},  // a value cannot hold ";"
      {"ThemeName = \"unclosed", "ThemeName", "unclosed"},
      {"ThemeName = Ice", "ThemeName", ""},
      {" Loose \"x\" ", "Loose \"x\"", "x"},
      {"ThemeName = \"a=b\"", "ThemeName", "a=b"},
      {"ThemeName = \"Eis\xc3\xa9\"", "ThemeName", "Eis\xc3\xa9"},
  };
  for (const auto& c : cases) {
    ThemeData theme(xdg.root() + "/nothing");
    theme.ParseThemeData(c.text);
    EXPECT_EQ(theme.GetAttribute(QString::fromUtf8(c.name)), QString::fromUtf8(c.value)) << c.text;
  }

  ThemeData twice(xdg.root() + "/nothing");
  // A later entry with the same name replaces the earlier one, and an unknown name reads as empty.
  twice.ParseThemeData("ThemeName = \"One\"; ThemeName = \"Two\";");
  EXPECT_EQ(twice.Name(), "Two");
  EXPECT_EQ(twice.GetAttribute("Unknown"), "");
  // A final ";" adds the empty entry and nothing else.
  ThemeData trailing(xdg.root() + "/nothing");
  trailing.ParseThemeData("A = \"1\";");
  EXPECT_EQ(trailing.GetAttribute("A"), "1");
  EXPECT_EQ(trailing.GetAttribute(""), "");
}

TEST_F(ThemeDataTest, MinimumSystemVersion) {
  // By these cases, "10.4.0" needs a system of at least 0x1040. Shorter or partly unreadable
  // minimums such as "10.4" and "10.5.x" let lower systems through, an empty minimum passes, and
  // the eleven-digit minimum fails.
  const struct {
    const char* minimum;
    int32_t system;
    bool valid;
  } cases[] = {
      {"10.4.0", 0x1039, false}, {"10.4.0", 0x1040, true}, {"10.4.0", 0x1049, true},
      {"10.4", 0x1039, true},    {"", 0x1000, true},       {"10.5.x", 0x1049, true},  // reads as 0x105
      {"99999999999", 0x1099, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SystemVersion::SetHandler([&] { return std::optional<int32_t>(c.system); });
    ThemeData theme(
        themeWith("ThemeName = \"V\"; ThemeMinimumOS = \"" + QByteArray(c.minimum) + "\";" + kPictures,
                  "v" + QString::number(n++)));
    EXPECT_EQ(theme.Valid(), c.valid) << c.minimum << " on " << std::hex << c.system;
  }
  // No minimum, no question asked.
  bool asked = false;
  SystemVersion::SetHandler([&] {
    asked = true;
    return std::optional<int32_t>();
  });
  EXPECT_TRUE(ThemeData(themeWith("ThemeName = \"V\";" + kPictures, "plain")).Valid());
  EXPECT_FALSE(asked);
  // A system that cannot tell its version lets the theme through and says so.
  EXPECT_TRUE(ThemeData(themeWith("ThemeMinimumOS = \"10.4\";" + kPictures, "unknown")).Valid());
  EXPECT_TRUE(log.has("Error querying OS version."));
  // The real answer accepts every theme made for the versions themes name.
  SystemVersion::SetHandler({});
  EXPECT_TRUE(ThemeData(themeWith("ThemeMinimumOS = \"10.9.9\";" + kPictures, "real")).Valid());
}

TEST_F(ThemeDataTest, AFolderWithoutThemeDataIsNotATheme) {
  // An existing but empty folder; the log names it by its last path part rather than the full
  // path.
  QDir().mkpath(xdg.root() + "/Empty Folder");
  ThemeData theme(xdg.root() + "/Empty Folder");
  EXPECT_FALSE(theme.Valid());
  EXPECT_EQ(theme.Name(), "");
  EXPECT_TRUE(log.has("Could not find theme data for Empty Folder."));
}

TEST_F(ThemeDataTest, PicturesMustLieInTheThemeFolder) {
  // Something a theme could reach outside its folder.
  writePictures(xdg.root());
  const struct {
    const char* picture;
    const char* mask;
    bool valid;
  } cases[] = {
      {"face.png", "face-mask.png", true},
      {"../face.png", "face-mask.png", false},
      {"..", "face-mask.png", false},
      {"sub/face.png", "face-mask.png", false},
      {"/etc/passwd", "face-mask.png", false},
      {"", "face-mask.png", false},
      {"missing.png", "face-mask.png", false},
      {"themedata.txt", "face-mask.png", false},  // not a picture
      {"face.png", "../face-mask.png", false},
      {"face.png", "", true},
      {"face.png", "missing-mask.png", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    const QString folder = themeWith("ThemeName = \"P\"; ThemePicture = \"" + QByteArray(c.picture) +
                                         "\"; ThemeMask = \"" + QByteArray(c.mask) + "\";",
                                     "p" + QString::number(n++));
    // sub/face.png is made to exist too, so its rejection shows that a picture must lie directly
    // in the folder.
    QDir().mkpath(folder + "/sub");
    QFile::copy(folder + "/face.png", folder + "/sub/face.png");
    ThemeData theme(folder);
    EXPECT_EQ(theme.Valid(), c.valid) << c.picture << " / " << c.mask;
    if (!c.valid) continue;
    EXPECT_FALSE(theme.LoadImage().isNull());
  }
  // Across the cases, each of these messages appears at least once.
  EXPECT_TRUE(log.hasPart("ThemePicture must name a file in the theme's folder."));
  EXPECT_TRUE(log.hasPart("ThemeMask must name a file in the theme's folder."));
  EXPECT_TRUE(log.hasPart("cannot read its picture missing.png"));
}

TEST_F(ThemeDataTest, TheSceneCarriesTheMask) {
  ThemeData masked(themeWith("ThemeName = \"M\";" + kPictures, "masked"));
  ASSERT_TRUE(masked.Valid());
  const QImage scene = masked.ThemeScene();
  ASSERT_EQ(scene.size(), QSize(40, 30));
  // The fixture's mask is black on the left half and white on the right, so (5,5) is opaque and
  // (35,5) transparent; the colour comes from the picture.
  EXPECT_EQ(qAlpha(scene.pixel(5, 5)), 255);
  EXPECT_EQ(qAlpha(scene.pixel(35, 5)), 0);
  EXPECT_EQ(QColor(scene.pixel(5, 5)), QColor(10, 120, 200));
  EXPECT_FALSE(masked.LoadMask().isNull());

  // Without its mask file the theme is shown whole.
  const QString folder = themeWith("ThemeName = \"N\";" + kPictures, "unmasked");
  QFile::remove(folder + "/face-mask.png");
  ThemeData unmasked(folder);
  EXPECT_TRUE(unmasked.Valid());
  EXPECT_TRUE(unmasked.LoadMask().isNull());
  EXPECT_EQ(qAlpha(unmasked.ThemeScene().pixel(35, 5)), 255);
  // A picture removed after loading gives an empty scene, not a crash.
  QFile::remove(folder + "/face.png");
  // The scene and the image are read from the files when they are asked for, so removing the
  // picture after construction gives null results.
  EXPECT_TRUE(unmasked.ThemeScene().isNull());
  EXPECT_TRUE(unmasked.LoadImage().isNull());
}

// The themes that come with the program: usable, and their nine areas inside the picture.
TEST(BundledThemes, AreCompleteAndLabelTheirNineAreas) {
  const char* const areas[] = {"ButtonRegion",      "ButtonScreen", "ButtonMovie",   "ButtonClose",  "ButtonPreferences",
                               "ButtonQuit",        "ButtonAbout",  "ButtonPreview", "ButtonObjects"};
  for (const char* name : {"Triangles", "Ice"}) {
    SCOPED_TRACE(name);
    ThemeData theme(QStringLiteral(VELLICOR_SOURCE_DIR "/resources/Themes/") + name);
    ASSERT_TRUE(theme.Valid());
    EXPECT_EQ(theme.Name(), name);
    EXPECT_FALSE(theme.Copyright().isEmpty());
    const QImage scene = theme.ThemeScene();
    ASSERT_FALSE(scene.isNull());
    EXPECT_FALSE(theme.LoadMask().isNull());
    EXPECT_EQ(theme.LoadMask().size(), scene.size());
    // The shape is cut out at the corners and solid in the middle.
    EXPECT_EQ(qAlpha(scene.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(scene.pixel(scene.width() / 2, scene.height() / 2)), 255);

    // WindowPosition holds four comma-separated numbers; the third and fourth are the window size,
    // which must match the scene.
    const QStringList window = theme.GetAttribute("WindowPosition").split(',');
    ASSERT_EQ(window.size(), 4);
    EXPECT_EQ(QSize(ValueText::ToInt(window[2].trimmed()), ValueText::ToInt(window[3].trimmed())), scene.size());

    QList<QRect> rects;
    for (const char* area : areas) {
      // Each area is x, y, width, height. It must lie inside the scene, be at least 16 high and
      // overlap none of the areas read before it.
      const QStringList f = theme.GetAttribute(area).split(',');
      ASSERT_EQ(f.size(), 4) << area;
      const QRect r(ValueText::ToInt(f[0].trimmed()), ValueText::ToInt(f[1].trimmed()),
                    ValueText::ToInt(f[2].trimmed()), ValueText::ToInt(f[3].trimmed()));
      EXPECT_TRUE(scene.rect().contains(r)) << area;
      EXPECT_GE(r.height(), 16) << area;
      for (const QRect& other : rects) EXPECT_FALSE(r.intersects(other)) << area;
      // Every area lies on the solid part of the window, where it can be clicked.
      EXPECT_EQ(qAlpha(scene.pixel(r.center())), 255) << area;
      rects << r;
    }
  }
}

// Geometry fields beyond what a window system can place are taken as the nearest bound, so a
// rectangle's far edge never overflows.
TEST(ThemeCoordinate, NumbersAreBoundedToWindowCoordinates) {
  const struct {
    const char* field;
    int32_t value;
  } cases[] = {
      {" 120 ", 120}, {"-40", -40}, {"1e308", 32767}, {"-1e308", -32767}, {"nan", 0},
      {"inf", 0},     {"", 0},      {"99999", 32767}, {"12.9", 12},
  };
  // Numbers out of range go to ±32767; NaN, infinity and empty text go to 0; fractions are cut
  // toward zero, so 12.9 gives 12.
  for (const auto& c : cases) EXPECT_EQ(ThemeData::Coordinate(QString::fromLatin1(c.field)), c.value) << c.field;
  const QStringList f = QStringLiteral("1e308,-1e308,nan,inf").split(',');
  const QRect r(ThemeData::Coordinate(f[0]), ThemeData::Coordinate(f[1]), ThemeData::Coordinate(f[2]),
                ThemeData::Coordinate(f[3]));
  // 1e308 gives x = 32767 and inf gives width 0, so right() = 32767 + 0 - 1 = 32766.
  EXPECT_EQ(r.right(), 32766);
}

// Pictures in place of which something else stands are not read: no wait on a FIFO, no endless read.
TEST_F(ThemeDataTest, PicturesThatAreNotFilesAreNotRead) {
  const QString folder = themeWith(kPictures);
  for (const char* name : {"face.png", "face-mask.png"}) {
    const QString path = folder + "/" + name;
    QFile::remove(path);
    // A FIFO stands where each picture file was; opening one for reading would wait for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  }
  HangGuard guard("loading a theme whose pictures are FIFOs");
  ThemeData theme(folder);
  EXPECT_FALSE(theme.Valid());
  EXPECT_TRUE(theme.LoadImage().isNull());
  EXPECT_TRUE(theme.LoadMask().isNull());
  QFile::remove(folder + "/face.png");
  // A link to /dev/zero, a device with no end, is rejected as well.
  ASSERT_TRUE(QFile::link("/dev/zero", folder + "/face.png"));
  EXPECT_FALSE(ThemeData(folder).Valid());
}
