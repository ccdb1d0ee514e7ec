#include "support/ProgramSession.h"
#include "support/UnprivilegedChild.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// A launch whose support folder cannot be made, or whose lock cannot be made or taken in it, says
// on standard error which folder or name and why, shows the start-up message (closed by Return),
// ends with a failure status and makes nothing. It runs as a user the file system holds to its
// permission bits, which root ignores.
namespace {
constexpr uid_t kUser = 12345;

enum class Plant { DataFolderReadOnly, FileAtSupportFolder, SupportFolderReadOnly, FolderAtLockName };

struct RefusedCase {
  const char* what;
  Plant plant;
  // What standard error says; %1 is the support folder.
  QStringList said;
  // It advises removing what stands at the lock's name.
  bool advice;
};

// Every entry under folder with its mode, so a made or changed entry shows.
QStringList tree(const QString& folder) {
  QStringList entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    entries << path.mid(folder.size()) + " " + QString::number(st.st_mode, 8);
  }
  entries.sort();
  return entries;
}

void setMode(const QString& path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); }

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(StartUpFolder, ALaunchThatCannotUseItsSupportFolderSaysWhichAndWhyAndFails) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs the program as another user, which takes root";
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  // The message takes the keyboard as a desktop gives it.
  ASSERT_TRUE(s.startWindowManager());
  const RefusedCase cases[] = {
      {"the data folder is read-only", Plant::DataFolderReadOnly,
       {"vellicor: the support folder \"%1\" cannot be made (Permission denied); Vellicor keeps its files there "
        "and cannot start.",
        "Could not create SupportFolder"},
       false},
      {"a file stands at the support folder's name", Plant::FileAtSupportFolder,
       {"the support folder \"%1\" cannot be made (File exists)", "Could not create SupportFolder"}, false},
      {"the support folder is read-only", Plant::SupportFolderReadOnly,
       {"vellicor: The support folder \"%1\" cannot be written (Permission denied), so the lock "
        "\"%1/.vellicor.lock\" cannot be made there"},
       false},
      {"a folder stands at the lock's name", Plant::FolderAtLockName,
       {"vellicor: The lock \"%1/.vellicor.lock\" cannot be taken (Is a directory)"}, true},
  };
  int n = 0;
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString data = s.xdg.root() + "/data-" + QString::number(++n);
    const QString folder = data + "/Vellicor";
    ASSERT_TRUE(QDir().mkpath(data));
    switch (c.plant) {
      case Plant::DataFolderReadOnly: break;
      case Plant::FileAtSupportFolder: ASSERT_TRUE(QFile(folder).open(QIODevice::WriteOnly)); break;
      case Plant::SupportFolderReadOnly: ASSERT_TRUE(QDir().mkpath(folder)); break;
      case Plant::FolderAtLockName: ASSERT_TRUE(QDir().mkpath(folder + "/.vellicor.lock/inside")); break;
    }
    ASSERT_TRUE(UnprivilegedChild::GiveTree(s.xdg.root(), kUser));
    if (c.plant == Plant::DataFolderReadOnly) setMode(data, 0500);
    if (c.plant == Plant::SupportFolderReadOnly) setMode(folder, 0500);
    const QStringList dataBefore = tree(data), configBefore = tree(s.xdg.config()), runBefore = tree(s.xdg.runtime());
    const QByteArray prefsBefore = readAll(s.xdg.config() + "/Vellicor Prefs");

    VellicorProcess launch(s.xdg, s.x.display());
    launch.setEnv(QStringLiteral("XDG_DATA_HOME"), data);
    launch.setChildSetup(UnprivilegedChild::Dropping(kUser));
    ASSERT_TRUE(launch.start());
    ASSERT_FALSE(s.waitForWindow(QStringLiteral("Vellicor")).isNull())
        << "no message shown; " << launch.stderrText().constData();
    ASSERT_TRUE(s.waitForFocus(QStringLiteral("Vellicor")));
    s.input->tap("Return");
    ASSERT_TRUE(launch.waitForExit(5000)) << "Return did not close the message";
    EXPECT_EQ(launch.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(launch.stderrText());
    for (QString words : c.said) EXPECT_TRUE(said.contains(words.replace("%1", folder))) << said.toStdString();
    EXPECT_EQ(said.contains(QStringLiteral("Remove what stands at that name.")), c.advice) << said.toStdString();

    EXPECT_EQ(tree(data), dataBefore);
    EXPECT_EQ(tree(s.xdg.config()), configBefore);
    EXPECT_EQ(readAll(s.xdg.config() + "/Vellicor Prefs"), prefsBefore);
    EXPECT_EQ(tree(s.xdg.runtime()), runBefore);
    EXPECT_TRUE(s.waitForNoWindow(QStringLiteral("Vellicor")));
    setMode(data, 0700);
    setMode(folder, 0700);
  }

  // A stale lock in a read-only support folder is still taken over, and the program runs on it.
  const QString data = s.xdg.root() + "/data-stale";
  const QString folder = data + "/Vellicor";
  const QString lock = folder + "/.vellicor.lock";
  ASSERT_TRUE(QDir().mkpath(folder + "/Image Cache"));
  {
    QFile stale(lock);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    stale.write(QByteArray("4321\nVellicor\n") + host + "\n\n");
    // The crash marker makes the run log to its debug output, as the log cannot be made here.
    QFile marker(folder + "/pidfile");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("1\n");
  }
  ASSERT_TRUE(UnprivilegedChild::GiveTree(s.xdg.root(), kUser));
  setMode(folder, 0500);
  VellicorProcess launch(s.xdg, s.x.display());
  launch.setEnv(QStringLiteral("XDG_DATA_HOME"), data);
  launch.setChildSetup(UnprivilegedChild::Dropping(kUser));
  ASSERT_TRUE(launch.start());
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return launch.stderrText().contains("Setting up darkmask"); }))
      << launch.stderrText().constData();
  EXPECT_TRUE(readAll(lock).startsWith(QByteArray::number(launch.pid()) + "\nVellicor\n")) << readAll(lock).constData();
  EXPECT_TRUE(launch.terminate());
  EXPECT_EQ(launch.exitCode(), 0);
  setMode(folder, 0700);
}
