#include "LogCapture.h"
#include "shell/PreferenceManager.h"
#include "shell/StartupSettings.h"
#include "support/FileBytes.h"
#include "support/TempXdg.h"
#include "support/UnprivilegedChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The preferences folder, shared with every other program, and a program folder; the start-up
// steps that own files there are run as the start runs them.
class StartLeftovers : public ::testing::Test {
protected:
  void SetUp() override {
    PreferenceManager::Reset();
    program = xdg.root() + "/program";
    ASSERT_TRUE(QDir().mkpath(program + "/Resources"));
    ASSERT_TRUE(QDir().mkpath(xdg.config()));
    StartupSettings::SetProgramFolder(program);
  }
  void TearDown() override {
    ::chmod(QFile::encodeName(program).constData(), 0755);
    StartupSettings::SetProgramFolder(QString());
    PreferenceManager::Reset();
  }
  void start() {
    StartupSettings::TrayIconWanted();
    PreferenceManager::LoadPrefs();
  }

  TempXdg xdg;
  LogCapture log{xdg};
  QString program;
};
}  // namespace

// What writes of the preferences and the start-up settings left when a run was killed goes at the
// next start; names of other programs, and our names in a folder they do not belong to, stay.
TEST_F(StartLeftovers, NewFilesOfAKilledWriteGoAtStartAndNothingElse) {
  ASSERT_TRUE(FileBytes::Write(xdg.config() + "/Vellicor Prefs", QByteArray("\x00\x09" "FadeDelay\x00\x01" "7\n", 15)));
  const struct {
    QString path;
    bool goes;
  } cases[] = {
      {xdg.config() + "/Vellicor Prefs.vellicor-new-21i3v9", true},
      {xdg.config() + "/Vellicor Startup.conf.vellicor-new-3w5e11264sgsf", true},
      {program + "/Startup.conf.vellicor-new-zz", true},
      {xdg.config() + "/notes.txt.vellicor-new-abc123", false},
      {xdg.config() + "/Vellicor Prefs.vellicor-new-ABC123", false},
      {xdg.config() + "/Vellicor Prefs.damaged-20240101-120000", false},
      {xdg.config() + "/Startup.conf.vellicor-new-abc123", false},
      {program + "/Vellicor Startup.conf.vellicor-new-abc123", false},
      {program + "/Vellicor Prefs.vellicor-new-abc123", false},
  };
  for (const auto& c : cases) ASSERT_TRUE(FileBytes::Write(c.path, "left")) << c.path.toStdString();

  start();
  for (const auto& c : cases) EXPECT_EQ(FileBytes::Exists(c.path), !c.goes) << c.path.toStdString();
  EXPECT_EQ(PreferenceManager::GetPref("FadeDelay").toByteArray(), QByteArray("7"));
  EXPECT_EQ(log.count("Removed a new preferences file an earlier run did not finish: "
                      "Vellicor Prefs.vellicor-new-21i3v9"),
            1);
}

// Installed system-wide, the program folder is not the user's to write: its leftover stays, and
// the start reads the settings as ever.
TEST_F(StartLeftovers, AProgramFolderThatCannotBeWrittenKeepsItsLeftoverQuietly) {
  if (::geteuid() != 0) {
    std::cout << "[ INFO     ] skipped: only root can hand the user a file in a folder they cannot write\n";
    return;
  }
  ASSERT_TRUE(FileBytes::Write(program + "/Startup.conf", "TrayIcon=False\n"));
  const QString leftover = program + "/Startup.conf.vellicor-new-21i3v9";
  ASSERT_TRUE(FileBytes::Write(leftover, "left"));
  // The leftover is the user's own; only the folder stops its removal.
  ASSERT_EQ(::chown(QFile::encodeName(leftover).constData(), UnprivilegedChild::kNobody, UnprivilegedChild::kNobody), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
  ::chmod(QFile::encodeName(xdg.root()).constData(), 0755);
  const int result = UnprivilegedChild::Run([] { return StartupSettings::TrayIconWanted() ? 1 : 0; });
  ASSERT_NE(result, UnprivilegedChild::kCouldNotDrop);
  EXPECT_EQ(result, 0) << "the settings were not read";
  EXPECT_TRUE(FileBytes::Exists(leftover));
}
