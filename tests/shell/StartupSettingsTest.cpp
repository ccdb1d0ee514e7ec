#include "LogCapture.h"
#include "hotkeys/ThemeFixtures.h"
#include "shell/StartupSettings.h"
#include "support/FileSizeLimit.h"
#include "support/TempXdg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using ThemeFixtures::readFile;
using ThemeFixtures::writeFile;

// A program folder with its two prepared variants, and the user's settings folder, in temporary
// XDG folders; the debug log is read back.
class StartupSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    program = xdg.root() + "/program";
    ASSERT_TRUE(QDir().mkpath(program + "/Resources"));
    ASSERT_TRUE(QDir().mkpath(xdg.config()));
    ASSERT_TRUE(writeFile(program + "/Resources/Startup_Tray.conf", "TrayIcon=True\n"));
    ASSERT_TRUE(writeFile(program + "/Resources/Startup_NoTray.conf", "# no tray icon\nTrayIcon=False\n"));
    StartupSettings::SetProgramFolder(program);
  }
  void TearDown() override {
    ::chmod(QFile::encodeName(program).constData(), 0755);
    StartupSettings::SetProgramFolder(QString());
  }
  QString programCopy() const { return program + "/Startup.conf"; }
  QString userCopy() const { return xdg.config() + "/Vellicor Startup.conf"; }
  bool logged(const QByteArray& start) const {
    const QList<QByteArray> lines = log.lines();
    return std::any_of(lines.begin(), lines.end(), [&](const QByteArray& line) { return line.startsWith(start); });
  }

  TempXdg xdg;
  LogCapture log{xdg};
  QString program;
};
}  // namespace

// Installed system-wide, the program folder is not the user's to write: the choice goes to the
// user's settings folder, made when missing, and is what the next start reads, each time it is changed.
TEST_F(StartupSettingsTest, AChoiceTheProgramFolderCannotTakeIsKeptForTheUser) {
  const struct {
    const char* what;
    bool needsNonRoot;
    std::function<bool(const QString& program)> block;
  } cases[] = {
      {"a folder without write permission", true,
       [](const QString& folder) {
         return writeFile(folder + "/Startup.conf", "TrayIcon=True\n") &&
                ::chmod(QFile::encodeName(folder).constData(), 0555) == 0;
       }},
      // Root writes anywhere; a folder in the file's place stops the rename for it too.
      {"a folder in place of the file", false,
       [](const QString& folder) {
         return QDir().mkpath(folder + "/Startup.conf/kept");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsNonRoot && ::geteuid() == 0) {
      std::cout << "[ INFO     ] skipped as root: " << c.what << "\n";
      continue;
    }
    ASSERT_TRUE(c.block(program));
    // A first choice on a fresh account: the user's settings folder is not there yet.
    ASSERT_TRUE(QDir(xdg.config()).removeRecursively());
    const QStringList before = QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    EXPECT_TRUE(StartupSettings::PutVariantInPlace(false));
    EXPECT_EQ(readFile(userCopy()), QByteArray("# no tray icon\nTrayIcon=False\n"));
    EXPECT_FALSE(StartupSettings::TrayIconWanted()) << "the next start reads the user's copy";
    EXPECT_FALSE(logged("Error writing Startup.conf: "));
    EXPECT_TRUE(logged("Startup.conf kept in " + QFile::encodeName(userCopy()))) << "the log says where it went";
    struct stat made {};
    ASSERT_EQ(::stat(QFile::encodeName(xdg.config()).constData(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, mode_t(0700)) << "the settings folder is made private to the user";

    EXPECT_TRUE(StartupSettings::PutVariantInPlace(true));
    EXPECT_EQ(readFile(userCopy()), QByteArray("TrayIcon=True\n"));
    EXPECT_TRUE(StartupSettings::TrayIconWanted());
    EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before)
        << "nothing is left in the program folder";

    ::chmod(QFile::encodeName(program).constData(), 0755);
    QDir(program + "/Startup.conf").removeRecursively();
    QFile::remove(program + "/Startup.conf");
    QFile::remove(userCopy());
  }
}

// Once the program folder takes the choice again, an older user copy would override it at start.
TEST_F(StartupSettingsTest, WritingTheProgramFolderRemovesAStaleUserCopy) {
  ASSERT_TRUE(writeFile(programCopy(), "TrayIcon=True\n"));
  ASSERT_TRUE(writeFile(userCopy(), "TrayIcon=False\n"));
  EXPECT_FALSE(StartupSettings::TrayIconWanted()) << "the user's copy is read first";

  EXPECT_TRUE(StartupSettings::PutVariantInPlace(true));
  EXPECT_EQ(readFile(programCopy()), QByteArray("TrayIcon=True\n"));
  EXPECT_FALSE(QFileInfo::exists(userCopy()));
  EXPECT_TRUE(StartupSettings::TrayIconWanted());
}

// A disk that fills up part-way: the old file stays whole and nothing half written takes its place,
// neither in the program folder nor in the user's.
TEST_F(StartupSettingsTest, AShortWriteLeavesTheOldFileWhole) {
  ASSERT_TRUE(writeFile(programCopy(), "TrayIcon=True\n"));
  bool written = true;
  {
    FileSizeLimit full(4);
    written = StartupSettings::PutVariantInPlace(false);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(readFile(programCopy()), QByteArray("TrayIcon=True\n"));
  EXPECT_EQ(QDir(program).entryList(QDir::Files | QDir::Hidden), QStringList{"Startup.conf"});
  EXPECT_FALSE(QFileInfo::exists(userCopy()));
  EXPECT_TRUE(StartupSettings::TrayIconWanted());
  // The log line cannot be looked for here: the same limit stops the log from growing.
}

// What each file says about the icon, and what standard error says of it: nothing for what is
// understood; the file and the value or line for what is not, and the icon then shows as when
// the line is missing.
TEST_F(StartupSettingsTest, AValueOrLineNotUnderstoodIsNamedOnStandardErrorWithItsFile) {
  enum class Copy { Program, User };
  const struct {
    const char* what;
    Copy copy;
    QByteArray content;
    bool wanted;
    const char* said;  // what standard error holds after the file's name, or nullptr for nothing
  } cases[] = {
      {"the prepared variant with the icon", Copy::Program, "# comment\nTrayIcon=True\n", true, nullptr},
      {"the prepared variant without it", Copy::Program, "# comment\nTrayIcon=False\n", false, nullptr},
      {"any case, blanks around", Copy::User, "  trayicon =  FALSE  \n\n", false, nullptr},
      {"a number", Copy::User, "TrayIcon=0\n", false, nullptr},
      {"another number", Copy::User, "TrayIcon=1\n", true, nullptr},
      {"a value of another program", Copy::User, "TrayIcon=no\n",
       true, ": the TrayIcon value \"no\" is not understood (True or False); the tray icon shows"},
      {"an empty value", Copy::Program, "TrayIcon=\n",
       true, ": the TrayIcon value \"\" is not understood (True or False); the tray icon shows"},
      {"a misspelt name before the line", Copy::User, "TrayIcn=False\nTrayIcon=False\n",
       false, ": the line \"TrayIcn=False\" is not understood and is left out"},
      {"a line without a value", Copy::Program, "TrayIcon False\n",
       true, ": the line \"TrayIcon False\" is not understood and is left out"},
      {"a byte-order mark before the line", Copy::User, "\xEF\xBB\xBFTrayIcon=False\n", false, nullptr},
      {"a second TrayIcon line", Copy::Program, "TrayIcon=False\nTrayIcon=True\n",
       false, ": the line \"TrayIcon=True\" is left out: the first TrayIcon line, \"TrayIcon=False\", is taken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(programCopy());
    QFile::remove(userCopy());
    const QString path = c.copy == Copy::Program ? programCopy() : userCopy();
    ASSERT_TRUE(writeFile(path, c.content));
    ::testing::internal::CaptureStderr();
    const bool wanted = StartupSettings::TrayIconWanted();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(wanted, c.wanted);
    if (!c.said) {
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_EQ(said, "vellicor: " + path.toStdString() + c.said + "\n");
    EXPECT_TRUE(logged(("vellicor: " + path + c.said).toUtf8()));
  }
}
