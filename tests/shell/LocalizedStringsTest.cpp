/*
 * Tests the text table. English defaults must match byte for byte, carriage-return line breaks
 * included. A language file in the data folder's Vellicor/Languages, named for the locale,
 * replaces texts by their prefixed keys, with the region's file tried before the language's and
 * English last. The windows read their titles and captions from the table when they are made. Each
 * test points XDG at temporary folders and sets the default locale through a scoped helper, so
 * later tests see the system locale again.
 */
#include "shell/LocalizedStrings.h"

#include "browser/wImageBrowser.h"
#include "browser/wPicProperties.h"
#include "prefs/CrashReporter.h"
#include "prefs/wSplash.h"
#include "support/TempXdg.h"

#include <QCheckBox>
#include <memory>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

namespace {
// Restores the process's default locale after a test that switches the user's language.
struct LanguageScope {
  explicit LanguageScope(const char* name) { QLocale::setDefault(QLocale(QString::fromLatin1(name))); }
  ~LanguageScope() { QLocale::setDefault(QLocale::system()); }
};

// Makes the parent folder first, since the language files sit in a folder the temporary XDG setup
// does not provide; section with 0 and -2 keeps every path part but the last.
void writeFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(path.section('/', 0, -2));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}
}  // namespace

TEST(LocalizedStrings, EnglishDefaultsByteForByte) {
  TempXdg xdg;
  xdg.applyToThisProcess();
  // Pinned to English so the expected texts do not depend on the machine's locale.
  LanguageScope english("en_US");
  using namespace LocalizedStrings;
  struct Case {
    QString actual;
    const char* expected;
  };
  // Several texts use a bare \r as their line break, so the comparison is on UTF-8 bytes, where a
  // \n in its place would show.
  const Case cases[] = {
      {kPreferences(), "Preferences\r"},
      {kCaptureDate(), "Capture Date\r"},
      {kWarnDelete(), "Warn when deleting images"},
      {kWarnWhenDeleting(), "Warn When Deleting Images"},
      {kMenuPrint(), "Print..."},
      {kPrint(), "Print"},
      {kMenuPreferences(), "Preferences..."},
      {kChoose(), "Choose..."},
      {kMenuAbout(), "About Vellicor"},
      {kInitializationError(), "Vellicor failed to properly initialize. Please contact the developer for instructions."},
      {kDeleteImageHelp(), "Do you really want to delete the selected images?\rThey will be moved to the Trash."},
      {kWelcome(),
       "Welcome to Vellicor.\r\rVellicor is a screenshot program that runs in the background. It is invisible until "
       "you invoke it (call it up) by pressing the F8 key.\r\rTo quit, invoke it, then press the quit button on the "
       "tools window.\r\rEnjoy!"},
      {kCrashReporterHelp(),
       "Last time Vellicor crashed, it saved a crash log.\r\rThis log is very useful to the developer. Do you want "
       "Vellicor to automatically report this crash? No personally identifying information will be sent."},
      {kEnterBaseName(),
       "Please enter the base name that each picture will have. A number will be added to the end of each "
       "picture's name."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual.toUtf8(), QByteArray(c.expected));
}

TEST(LocalizedStrings, UsesTheTextsOfTheUsersLanguage) {
  TempXdg xdg;
  xdg.applyToThisProcess();
  const QString folder = xdg.data() + "/Vellicor/Languages";
  writeFile(folder + "/de.txt",
            "# German\n"
            "LocalizedStrings.kMenuFile=Ablage\n"
            "LocalizedStrings.kPreferences=Einstellungen\\r\r\n"  // CR LF file, escaped CR in the text
            "kMenuEdit=Bearbeiten\n"                              // bare name: not the key
            "LocalizedStrings.kCancel=\n"                         // empty: not translated
            "LocalizedStrings.kSave = Sichern \\\\ \xc3\xbc\n");
  // A regional file holding a single key, so the de_AT block can show which texts come from it and
  // which still come from de.txt.
  writeFile(folder + "/de_AT.txt", "LocalizedStrings.kMenuFile=Datei\n");
  using namespace LocalizedStrings;
  {
    LanguageScope german("de_DE");
    // Shows that a # line is skipped and does not stop the file being read.
    EXPECT_EQ(kMenuFile(), QStringLiteral("Ablage"));
    EXPECT_EQ(kPreferences(), QStringLiteral("Einstellungen\r"));
    // The bare name lacks the prefix, so the English text stands.
    EXPECT_EQ(kMenuEdit(), QStringLiteral("Edit"));
    EXPECT_EQ(kCancel(), QStringLiteral("Cancel"));
    EXPECT_EQ(kSave(), QString::fromUtf8(" Sichern \\ \xc3\xbc"));
    EXPECT_EQ(kQuit(), QStringLiteral("Quit"));  // not in the file
  }
  {
    LanguageScope austrian("de_AT");  // the region's file first, then the language's
    EXPECT_EQ(kMenuFile(), QStringLiteral("Datei"));
    EXPECT_EQ(kMenuEdit(), QStringLiteral("Edit"));
    EXPECT_EQ(kPreferences(), QStringLiteral("Einstellungen\r"));
  }
  {
    // No French file exists, so every text stays English.
    LanguageScope french("fr_FR");
    EXPECT_EQ(kMenuFile(), QStringLiteral("File"));
  }
  // Each call looks again: a changed file shows at once.
  LanguageScope german("de_DE");
  // The new de.txt holds only kMenuFile; the earlier lookups left nothing behind that hides it.
  writeFile(folder + "/de.txt", "LocalizedStrings.kMenuFile=Datei und mehr\n");
  EXPECT_EQ(kMenuFile(), QStringLiteral("Datei und mehr"));
}

// The windows take their titles and captions from the text table, so a language file reaches them.
TEST(LocalizedStrings, WindowCaptionsComeFromTheTable) {
  TempXdg xdg;
  xdg.applyToThisProcess();
  // Only the window texts are translated, so each expectation below can come only from the table.
  writeFile(xdg.data() + "/Vellicor/Languages/de.txt",
            "LocalizedStrings.kFirstRun=Erster Start\n"
            "LocalizedStrings.kShowAtLaunch=Beim Start zeigen\n"
            "LocalizedStrings.kReportCrash=Absturz melden\n"
            "LocalizedStrings.kPreview=Vorschau\n"
            "LocalizedStrings.kPictureSettings=Bildeinstellungen\n"
            "LocalizedStrings.kVisible=Sichtbar\n");
  LanguageScope german("de_DE");
  // Made anew, so they read the texts now.
  delete wSplash();
  delete CrashReporter();
  delete wImageBrowser();
  delete wPicProperties();
  // Owned here, so the windows with German texts are destroyed when the test ends.
  std::unique_ptr<QWidget> splash(wSplash()), reporter(CrashReporter()), browser(wImageBrowser()),
      properties(wPicProperties());
  EXPECT_EQ(splash->windowTitle(), QStringLiteral("Erster Start"));
  // The checkbox is found by its object name, so renaming it in the window breaks this lookup.
  EXPECT_EQ(splash->findChild<QCheckBox*>("CheckBox1")->text(), QStringLiteral("Beim Start zeigen"));
  EXPECT_EQ(reporter->windowTitle(), QStringLiteral("Absturz melden"));
  EXPECT_EQ(browser->windowTitle(), QStringLiteral("Vorschau"));
  EXPECT_EQ(properties->windowTitle(), QStringLiteral("Bildeinstellungen"));
  EXPECT_EQ(properties->findChild<QCheckBox*>("CheckBox2")->text(), QStringLiteral("Sichtbar"));
}
