/*
 * Tests the process-wide theme list in Themes. LoadThemes reads the direct subfolders of the
 * program's themes folder and of the user's support Themes folder, keeps the valid themes and
 * picks the current one. FindAndAddThemes searches a dropped path and copies each new theme into
 * the support folder. The fixture points the program's folder at a temp bundle, blanks the "theme"
 * preference and collects message boxes into a list, and TearDown undoes all three because they
 * outlive the test. Problems reach the user through message boxes, and the tests read the log for
 * the rest.
 */
#include "hotkeys/ThemeFixtures.h"
#include "hotkeys/Themes.h"
#include "platform/dialogs/MessageBoxes.h"
#include "shell/App.h"
#include "shell/LocalizedStrings.h"
#include "shell/PreferenceManager.h"
#include "support/TempXdg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace ThemeFixtures;

namespace {
class ThemesTest : public ::testing::Test {
protected:
  void SetUp() override {
    bundle = xdg.root() + "/bundle/Themes";
    support = xdg.supportFolder() + "/Themes";
    QDir().mkpath(bundle);
    // LoadThemes reads this temp bundle until TearDown sets an empty path.
    Themes::SetBundleThemesFolder(bundle);
    savedTheme = PreferenceManager::GetPref("theme");
    // The preference persists across tests, so it is saved here and put back in TearDown.
    PreferenceManager::SetPref("theme", QByteArray());
    // Boxes are recorded rather than shown, so tests can compare their texts.
    MessageBoxes::SetHandler([this](const QString& text) { boxes << text; });
  }
  void TearDown() override {
    Themes::SetBundleThemesFolder(QString());
    MessageBoxes::SetHandler({});
    PreferenceManager::SetPref("theme", savedTheme);
  }

  QStringList listedNames() const {
    QStringList names;
    for (const Themes::ThemePtr& t : Themes::ThemeList()) names << t->Name();
    return names;
  }
  // Empty text when no theme is current.
  QString current() const { return Themes::CurrentTheme() ? Themes::CurrentTheme()->Name() : QString(); }
  QStringList supportEntries() const { return QDir(support).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name); }

  TempXdg xdg;
  Log log{xdg};
  QString bundle;
  QString support;
  QStringList boxes;
  QVariant savedTheme;
};
}  // namespace

TEST_F(ThemesTest, LoadThemesChoosesThePreferenceElseIceElseTheFirst) {
  makeTheme(bundle, "Ice");
  makeTheme(bundle, "Triangles");
  makeTheme(bundle, "Aurora");

  PreferenceManager::SetPref("theme", QByteArray("Triangles"));
  Themes::LoadThemes();
  // The list comes out in name order, not in the order the folders were made.
  EXPECT_EQ(listedNames(), (QStringList{"Aurora", "Ice", "Triangles"}));
  EXPECT_EQ(current(), "Triangles");
  EXPECT_FALSE(Themes::ThemeImage().isNull());
  EXPECT_FALSE(Themes::ThemeMask().isNull());

  PreferenceManager::SetPref("theme", QByteArray("Gone"));
  Themes::LoadThemes();
  // An unknown preferred name falls back to Ice.
  EXPECT_EQ(current(), "Ice");

  QDir(bundle + "/Ice").removeRecursively();
  Themes::LoadThemes();
  EXPECT_EQ(current(), "Aurora");  // the first in the program's own folder

  // With nothing in the program's folder, the first of the user's.
  QDir(bundle).removeRecursively();
  QDir().mkpath(bundle);
  makeTheme(support, "Mine");
  Themes::LoadThemes();
  EXPECT_EQ(current(), "Mine");
  // LoadThemes logs each of its four stages.
  EXPECT_TRUE(log.has("LoadThemes::Queuing Folder Paths"));
  EXPECT_TRUE(log.has("LoadThemes::Analysing Folder Contents"));
  EXPECT_TRUE(log.has("LoadThemes::Adding Themes"));
  EXPECT_TRUE(log.has("LoadThemes::Setting Active Theme"));
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ThemesTest, TheProgramsThemeWinsAndOnlyDirectSubfoldersCount) {
  makeTheme(bundle, "Ice");
  makeTheme(support, "Ice", "My Ice");
  makeTheme(support + "/Collection", "Deep");  // one level too deep at start-up
  writeFile(support + "/notes.txt", "not a theme");
  makeTheme(bundle, "Old", QString(), "ThemeMinimumOS = \"99.9.9\";");
  QDir().mkpath(support + "/Empty");

  Themes::LoadThemes();
  // Only the program's Ice is listed. The user's theme with the same name is dropped, Deep sits
  // one level too deep, notes.txt is a file, Old needs a newer system and Empty has no data.
  EXPECT_EQ(listedNames(), QStringList{"Ice"});
  EXPECT_EQ(QDir(Themes::CurrentTheme()->GetFolderitem()).dirName(), "Ice");
  // The Ice that is kept is the one in the program's folder, not the user's "My Ice".
  EXPECT_TRUE(QDir(Themes::CurrentTheme()->GetFolderitem()).path().startsWith(bundle));
  EXPECT_TRUE(log.has("Could not find theme data for Collection."));
}

TEST_F(ThemesTest, ACurrentThemeWithoutMaskIsShownWhole) {
  const QString folder = makeTheme(bundle, "Ice");
  QFile::remove(folder + "/face-mask.png");
  Themes::LoadThemes();
  EXPECT_EQ(current(), "Ice");
  EXPECT_FALSE(Themes::ThemeImage().isNull());
  // A missing mask file leaves the theme current, with a null mask.
  EXPECT_TRUE(Themes::ThemeMask().isNull());
}

TEST_F(ThemesTest, WithoutAnyThemeTheProgramSaysSoAndQuits) {
  makeTheme(bundle, "Broken", QString(), "ThemePicture = \"../face.png\";");
  Themes::LoadThemes();
  EXPECT_TRUE(Themes::ThemeList().isEmpty());
  EXPECT_EQ(Themes::CurrentTheme(), nullptr);
  // Exactly one box, with the start-up error text.
  EXPECT_EQ(boxes, QStringList{LocalizedStrings::kInitializationError()});
  EXPECT_TRUE(log.has("No themes found. Vellicor must quit."));

  // Once an App exists, the same empty result makes it quit.
  App app;
  Themes::LoadThemes();
  EXPECT_TRUE(app.HasQuit());
}

// A theme whose picture cannot be read is named to the user wherever it is met: chosen at
// start-up, found in a dropped folder, or chosen after its picture went bad.
TEST_F(ThemesTest, AThemeWhosePictureCannotBeReadIsToldOnEveryRoad) {
  const QByteArray garbage("not a picture at all");
  makeTheme(bundle, "Ice");
  makeTheme(bundle, "Aurora");
  // Bad's data names face.png, but that file now holds text that is not an image.
  writeFile(makeTheme(support, "Bad") + "/face.png", garbage);

  // At start-up, once the event loop runs.
  PreferenceManager::SetPref("theme", QByteArray("Bad"));
  Themes::LoadThemes();
  // The start-up box comes through the event loop, so the events are run before the boxes are
  // checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(current(), "Ice");
  EXPECT_EQ(boxes, QStringList{"The theme \"Bad\" cannot be used: its picture cannot be read. The theme \"Ice\" is "
                               "used instead."});

  // In a dropped folder: not imported.
  boxes.clear();
  const QString drop = xdg.root() + "/drop";
  writeFile(makeTheme(drop, "Dropped") + "/face.png", garbage);
  // A dropped theme with an unreadable picture is reported without the fallback sentence and is
  // not added.
  Themes::FindAndAddThemes(drop);
  EXPECT_FALSE(listedNames().contains("Dropped"));
  EXPECT_EQ(boxes, QStringList{"The theme \"Dropped\" cannot be used: its picture cannot be read."});

  // Chosen after its picture went bad since the list was made.
  boxes.clear();
  writeFile(bundle + "/Aurora/face.png", garbage);
  // Aurora was good when it was listed. Choosing it now still returns true, but Ice stays current
  // and the box names both themes.
  EXPECT_TRUE(Themes::SetThemeByName("Aurora"));
  EXPECT_EQ(current(), "Ice");
  EXPECT_EQ(boxes, QStringList{"The theme \"Aurora\" cannot be used: its picture cannot be read. The theme "
                               "\"Ice\" is used instead."});
}

TEST_F(ThemesTest, ImportFindsThemesAtAnyDepthAndCopiesThem) {
  makeTheme(bundle, "Ice");
  Themes::LoadThemes();
  const QString drop = xdg.root() + "/drop";
  // Alpha lies in folder A directly in the drop, and Beta in B three levels down; both are copied
  // under their folder names.
  makeTheme(drop, "Alpha", "A");
  makeTheme(drop + "/Sub/Deeper", "Beta", "B");
  writeFile(drop + "/readme.txt", "hello");

  Themes::FindAndAddThemes(drop);
  // The found themes are added after Ice, which was already listed.
  EXPECT_EQ(listedNames(), (QStringList{"Ice", "Alpha", "Beta"}));
  EXPECT_EQ(supportEntries(), (QStringList{"A", "B"}));
  EXPECT_EQ(readFile(support + "/B/themedata.txt"), readFile(drop + "/Sub/Deeper/B/themedata.txt"));
  EXPECT_EQ(QImage(support + "/A/face.png").size(), QSize(40, 30));
  // The list holds the installed copy; the current theme stays.
  EXPECT_EQ(Themes::ThemeList()[1]->GetFolderitem(), support + "/A");
  EXPECT_EQ(current(), "Ice");

  // A plain file, or a folder without themes, changes nothing.
  Themes::FindAndAddThemes(drop + "/readme.txt");
  QDir().mkpath(xdg.root() + "/nothing/here");
  Themes::FindAndAddThemes(xdg.root() + "/nothing");
  Themes::FindAndAddThemes(xdg.root() + "/no such folder");
  EXPECT_EQ(listedNames().size(), 3);
  EXPECT_EQ(supportEntries(), (QStringList{"A", "B"}));
}

TEST_F(ThemesTest, ImportNeverOverwritesAnInstalledTheme) {
  makeTheme(bundle, "Ice");
  const QString installed = makeTheme(support, "Old", "A");
  writeFile(installed + "/extra.txt", "mine");
  const QByteArray oldData = readFile(installed + "/themedata.txt");
  Themes::LoadThemes();

  const QString drop = makeTheme(xdg.root() + "/drop", "New", "A");
  Themes::FindAndAddThemes(drop);
  EXPECT_EQ(readFile(installed + "/themedata.txt"), oldData);
  EXPECT_EQ(readFile(installed + "/extra.txt"), "mine");
  // The folder name A is taken, so the copy goes to "A 2", and the installed A keeps its data and
  // its extra file.
  EXPECT_EQ(supportEntries(), (QStringList{"A", "A 2"}));
  EXPECT_EQ(readFile(support + "/A 2/themedata.txt"), readFile(drop + "/themedata.txt"));
  EXPECT_EQ(listedNames(), (QStringList{"Ice", "Old", "New"}));

  // A theme whose name is listed already is neither added nor copied again.
  Themes::FindAndAddThemes(drop);
  Themes::FindAndAddThemes(makeTheme(xdg.root() + "/other", "Ice"));
  EXPECT_EQ(supportEntries(), (QStringList{"A", "A 2"}));
  EXPECT_EQ(listedNames(), (QStringList{"Ice", "Old", "New"}));
}

TEST_F(ThemesTest, ImportSkipsLinksLoopsAndCopiesIntoItself) {
  makeTheme(bundle, "Ice");
  Themes::LoadThemes();
  const QString drop = xdg.root() + "/drop";
  const QString theme = makeTheme(drop, "Linked", "L");
  writeFile(xdg.root() + "/secret.txt", "outside");
  // A link inside the theme to a file outside it, plus links back to the drop from both the drop
  // and the theme.
  ASSERT_EQ(symlink((xdg.root() + "/secret.txt").toUtf8().constData(), (theme + "/secret.txt").toUtf8().constData()), 0);
  ASSERT_EQ(symlink(drop.toUtf8().constData(), (drop + "/loop").toUtf8().constData()), 0);
  ASSERT_EQ(symlink(drop.toUtf8().constData(), (theme + "/loop").toUtf8().constData()), 0);

  Themes::FindAndAddThemes(drop);
  EXPECT_EQ(listedNames(), (QStringList{"Ice", "Linked"}));
  EXPECT_EQ(supportEntries(), QStringList{"L"});
  // Links are not carried into the copy, either as files or as links.
  EXPECT_FALSE(QFileInfo(support + "/L/secret.txt").exists());
  EXPECT_FALSE(QFileInfo(support + "/L/loop").exists());
  EXPECT_FALSE(QFileInfo(support + "/L/loop").isSymLink());

  // Dropping the support folder finds the installed theme where it is and copies nothing.
  Themes::FindAndAddThemes(xdg.supportFolder());
  EXPECT_EQ(supportEntries(), QStringList{"L"});

  // A theme folder that holds the themes folder is never copied into it.
  writePictures(xdg.data());
  writeFile(xdg.data() + "/themedata.txt", "ThemeName = \"Everything\"; ThemePicture = \"face.png\";");
  Themes::FindAndAddThemes(xdg.data());
  EXPECT_EQ(supportEntries(), QStringList{"L"});
  EXPECT_FALSE(listedNames().contains("Everything"));
  EXPECT_TRUE(log.hasPart("cannot be copied into it"));
}

TEST_F(ThemesTest, ImportRefusesUnsafeThemesAndStopsAtADepth) {
  makeTheme(bundle, "Ice");
  Themes::LoadThemes();
  const QString drop = xdg.root() + "/drop";
  // Its picture points two levels up, so the import refuses it and logs it under its folder name,
  // S.
  makeTheme(drop, "Sneaky", "S", "ThemePicture = \"../../secret.png\";");
  QString deep = drop;
  // Twelve nested folders put Buried past the search depth; it is logged and not found.
  for (int i = 0; i < 12; ++i) deep += "/d";
  makeTheme(deep, "Buried");
  // NoMask lacks a mask file but is still imported, since a mask is optional.
  const QString bare = makeTheme(drop, "Bare", "NoMask");
  QFile::remove(bare + "/face-mask.png");

  Themes::FindAndAddThemes(drop);
  EXPECT_EQ(listedNames(), (QStringList{"Ice", "Bare"}));
  EXPECT_EQ(supportEntries(), QStringList{"NoMask"});
  EXPECT_TRUE(log.hasPart("Theme S: ThemePicture must name a file in the theme's folder."));
  EXPECT_TRUE(log.hasPart("nested too deeply"));

  // The theme without a mask can be used, shown whole.
  Themes::SetCurrentTheme(Themes::ThemeList().last());
  EXPECT_EQ(current(), "Bare");
  EXPECT_FALSE(Themes::ThemeImage().isNull());
  EXPECT_TRUE(Themes::ThemeMask().isNull());
  EXPECT_TRUE(Themes::SetThemeByName("Ice"));
  // Names are compared with case, so "ice" finds nothing and the current theme stays.
  EXPECT_FALSE(Themes::SetThemeByName("ice"));
  EXPECT_EQ(current(), "Ice");
}

TEST_F(ThemesTest, DeepCopyNeverReplacesAndNeverCopiesIntoItself) {
  const QString src = makeTheme(xdg.root() + "/src", "X");
  writeFile(src + "/inner/deeper/file.bin", QByteArray(3000, 'z'));
  const QString dest = xdg.root() + "/dest";
  QDir().mkpath(dest);
  // DeepCopy makes dest/X with every nested file. A second copy returns false because X exists,
  // and copying into the source's own subfolder returns false and creates nothing.
  ASSERT_TRUE(Themes::DeepCopy(src, dest, "X"));
  EXPECT_EQ(readFile(dest + "/X/inner/deeper/file.bin"), QByteArray(3000, 'z'));
  EXPECT_FALSE(Themes::DeepCopy(src, dest, "X"));
  EXPECT_FALSE(Themes::DeepCopy(src, src + "/inner", "X"));
  EXPECT_FALSE(QFileInfo(src + "/inner/X").exists());
}

TEST(ThemesBundled, TheProgramsOwnThemesLoad) {
  TempXdg xdg;
  // Loads the themes shipped in the source tree, while the temp folders keep the user's own themes
  // out.
  xdg.applyToThisProcess();
  const QVariant savedTheme = PreferenceManager::GetPref("theme");
  Themes::SetBundleThemesFolder(QStringLiteral(VELLICOR_SOURCE_DIR "/resources/Themes"));
  PreferenceManager::SetPref("theme", QByteArray("Triangles"));
  Themes::LoadThemes();
  // Two themes ship, and the picture and mask of Triangles are 500 by 215.
  EXPECT_EQ(Themes::ThemeList().size(), 2);
  ASSERT_NE(Themes::CurrentTheme(), nullptr);
  EXPECT_EQ(Themes::CurrentTheme()->Name(), "Triangles");
  EXPECT_EQ(Themes::ThemeImage().size(), QSize(500, 215));
  EXPECT_EQ(Themes::ThemeMask().size(), QSize(500, 215));
  PreferenceManager::SetPref("theme", QByteArray("Nope"));
  Themes::LoadThemes();
  EXPECT_EQ(Themes::CurrentTheme()->Name(), "Ice");
  // Restored by hand, since this test has no fixture.
  Themes::SetBundleThemesFolder(QString());
  PreferenceManager::SetPref("theme", savedTheme);
}
