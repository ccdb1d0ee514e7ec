#include "support/FileBytes.h"
#include "support/ProgramSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

// A run killed while it replaced the index, the preferences or the start-up settings leaves the
// new file beside the old one. Such a kill cannot be timed into the write, so the leftovers are
// planted, as a killed run leaves them, and the program started.
namespace {
constexpr uid_t kOtherUser = 65534;
}  // namespace

TEST(LeftoversRun, TheStartRemovesWhatAKilledReplaceLeftAndNothingElse) {
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  s.setPrefs({{"FadeDelay", "7"}});
  const QString config = s.xdg.config();
  const QString cache = s.cacheFolder();
  ASSERT_TRUE(QDir().mkpath(cache));
  const QString users = s.xdg.root() + "/users-notes";
  ASSERT_TRUE(FileBytes::Write(users, "the user's notes\n"));
  const bool root = ::geteuid() == 0;

  const QStringList ours = {config + "/Vellicor Prefs.vellicor-new-21i3v9",
                            config + "/Vellicor Startup.conf.vellicor-new-3w5e11264sgsf",
                            cache + "/picdata.txt.vellicor-new-zz"};
  for (const QString& path : ours) ASSERT_TRUE(FileBytes::Write(path, "cut off")) << path.toStdString();
  // The preferences folder is every program's: only our own names may go from it.
  const QStringList alike = {config + "/notes.txt.vellicor-new-abc123", config + "/Vellicor Prefs.vellicor-new-ABC123",
                             config + "/Startup.conf.vellicor-new-abc123", cache + "/picdata.txt.vellicor-new-abc.bak"};
  for (const QString& path : alike) ASSERT_TRUE(FileBytes::Write(path, "someone's")) << path.toStdString();
  const QString link = config + "/Vellicor Prefs.vellicor-new-link1";
  ASSERT_TRUE(QFile::link(users, link));
  const QString folder = cache + "/picdata.txt.vellicor-new-dir1";
  ASSERT_TRUE(QDir().mkpath(folder + "/inside"));
  // Only root can give a file away.
  const QString others = config + "/Vellicor Prefs.vellicor-new-other1";
  if (root) {
    ASSERT_TRUE(FileBytes::Write(others, "another user's"));
    ASSERT_EQ(::chown(QFile::encodeName(others).constData(), kOtherUser, kOtherUser), 0);
  } else {
    std::cout << "[ INFO     ] another user's file is left out when not run as root\n";
  }

  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  for (const QString& path : ours) EXPECT_FALSE(FileBytes::Exists(path)) << path.toStdString();
  for (const QString& path : alike) EXPECT_EQ(FileBytes::Read(path), QByteArray("someone's")) << path.toStdString();
  EXPECT_EQ(FileBytes::Read(users), QByteArray("the user's notes\n"));
  if (QFileInfo(link).isSymLink()) {
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), users);
  }
  EXPECT_TRUE(QFileInfo(folder + "/inside").isDir());
  if (root) {
    EXPECT_EQ(FileBytes::Read(others), QByteArray("another user's"));
  }
  // The start went on as ever: the preferences were read.
  EXPECT_TRUE(s.quit());
  EXPECT_EQ(s.savedPref("FadeDelay"), QByteArray("7"));
}
