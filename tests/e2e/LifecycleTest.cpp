#include "support/ProgramSession.h"
#include "support/TempXdg.h"
#include "support/VellicorProcess.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QThread>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Lifecycle : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(x.ok()) << "Xvfb did not start"; }

  // Starts the program and waits until start-up has created the crash marker.
  void startAndWait(VellicorProcess& p) {
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo::exists(xdg.supportFolder() + "/pidfile"); }))
        << p.stderrText().constData();
  }

  // Waits until the support folder's log begins with the line a start after a crash writes first.
  bool waitForLogStart() {
    return VellicorProcess::waitFor([&] {
      return readAll(xdg.supportFolder() + "/crash.log")
          .startsWith("Vellicor crashed last time. Debugging messages are enabled.\n");
    });
  }

  XvfbServer x;
  TempXdg xdg;
};
}  // namespace

TEST_F(Lifecycle, CleanQuitBySignalLeavesSupportFolderEmpty) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    VellicorProcess p(xdg, x.display());
    startAndWait(p);
    EXPECT_TRUE(p.terminate(sig)) << "signal " << sig;
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.sanitizerReport(), QByteArray()) << "signal " << sig;
    EXPECT_EQ(filesIn(xdg.supportFolder()), QStringList()) << "signal " << sig;
  }
}

TEST_F(Lifecycle, CrashesDriveTheLogAndTheCrashReporter) {
  {  // A crash leaves the marker.
    VellicorProcess p(xdg, x.display());
    startAndWait(p);
    p.kill9();
    EXPECT_EQ(filesIn(xdg.supportFolder()), QStringList{"pidfile"});
  }
  {  // The next start logs; its first line says why. A second crash leaves marker and log.
    VellicorProcess p(xdg, x.display());
    startAndWait(p);
    // The log exists a moment before its first line: wait for the line, not the file.
    ASSERT_TRUE(waitForLogStart()) << readAll(xdg.supportFolder() + "/crash.log").constData();
    p.kill9();
    EXPECT_EQ(filesIn(xdg.supportFolder()), (QStringList{"crash.log", "pidfile"}));
  }
  const QByteArray secondRunLog = readAll(xdg.supportFolder() + "/crash.log");
  {  // After two crashes the log goes to the Trash as "crash.log", and this run logs again.
    VellicorProcess p(xdg, x.display());
    startAndWait(p);
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo::exists(xdg.trashFiles() + "/crash.log"); }));
    EXPECT_EQ(readAll(xdg.trashFiles() + "/crash.log"), secondRunLog);
    EXPECT_TRUE(QFileInfo::exists(xdg.data() + "/Trash/info/crash.log.trashinfo"));
    // The old log goes before the new one is begun: the crash comes once this run logs.
    ASSERT_TRUE(waitForLogStart()) << readAll(xdg.supportFolder() + "/crash.log").constData();
    p.kill9();
  }
  {  // The time after, the name "crash0.log" is taken.
    VellicorProcess p(xdg, x.display());
    startAndWait(p);
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo::exists(xdg.trashFiles() + "/crash0.log"); }));
    EXPECT_TRUE(p.terminate());
    // A clean quit moves its own log to the Trash too and removes the marker.
    EXPECT_EQ(filesIn(xdg.supportFolder()), QStringList());
    EXPECT_TRUE(QFileInfo::exists(xdg.trashFiles() + "/crash1.log"));
  }
}

TEST_F(Lifecycle, SecondLaunchHandsOverAndExits) {
  VellicorProcess first(xdg, x.display());
  startAndWait(first);
  VellicorProcess second(xdg, x.display());
  ASSERT_TRUE(second.start());
  EXPECT_TRUE(second.waitForExit(VellicorProcess::kStartLimitMs));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(first.terminate());
}

// The socket goes to a folder of ours in the temporary folder only when the runtime folder cannot
// take it, and only then is that folder made.
TEST_F(Lifecycle, TheTemporaryLockFolderIsMadeOnlyWhenUsed) {
  const QString tmp = xdg.root() + "/tmp";
  ASSERT_TRUE(QDir().mkpath(tmp));
  const QString ours = tmp + "/vellicor-" + QString::number(::geteuid());
  const auto socketsIn = [](const QString& folder) {
    return QDir(folder).entryList({"vellicor-*.sock"}, QDir::System | QDir::Hidden);
  };
  {  // A private runtime folder: it holds the socket, and the temporary folder gets nothing of ours.
    VellicorProcess p(xdg, x.display());
    p.setEnv("TMPDIR", tmp);
    startAndWait(p);
    EXPECT_TRUE(VellicorProcess::waitFor([&] { return socketsIn(xdg.runtime()).size() == 1; }));
    EXPECT_FALSE(QFileInfo::exists(ours));
    EXPECT_TRUE(p.terminate());
    EXPECT_FALSE(QFileInfo::exists(ours));
  }
  {  // No runtime folder: ours is made, private, and a second launch finds the first through it.
    VellicorProcess first(xdg, x.display());
    first.setEnv("TMPDIR", tmp);
    first.setEnv("XDG_RUNTIME_DIR", "");
    startAndWait(first);
    ASSERT_TRUE(VellicorProcess::waitFor([&] { return socketsIn(ours).size() == 1; }));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(ours).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
    EXPECT_EQ(st.st_uid, ::geteuid());
    VellicorProcess second(xdg, x.display());
    second.setEnv("TMPDIR", tmp);
    second.setEnv("XDG_RUNTIME_DIR", "");
    ASSERT_TRUE(second.start());
    EXPECT_TRUE(second.waitForExit(VellicorProcess::kStartLimitMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(first.terminate());
  }
}

TEST_F(Lifecycle, OpenRunsItsStepsInOrder) {
  // A marker left behind makes the next run log, which shows the steps.
  QDir().mkpath(xdg.supportFolder());
  QFile marker(xdg.supportFolder() + "/pidfile");
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.write("1\n");
  marker.close();

  VellicorProcess p(xdg, x.display());
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(VellicorProcess::waitFor([&] {
    return readAll(xdg.supportFolder() + "/crash.log").contains("Initializing: GlobalCapture");
  })) << p.stderrText().constData();
  EXPECT_TRUE(p.terminate());

  QStringList steps;
  for (const QByteArray& line : readAll(xdg.trashFiles() + "/crash.log").split('\n'))
    if (line.startsWith("Initializing: ")) steps << QString::fromUtf8(line);
  EXPECT_EQ(steps, (QStringList{"Initializing: Launch_Globals", "Initializing: LoadPrefs",
                                "Initializing: LoadThemes", "Initializing: Launch_Timer",
                                "Initializing: GlobalCapture"}));
  // Debug lines, never standard error's words.
  EXPECT_FALSE(p.stderrText().contains("Initializing: Launch_Timer"));
}

TEST(Reopen, SecondLaunchShowsTheToolsWindowWhenNoWindowIsOpen) {
  ProgramSession s;
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  VellicorProcess second(s.xdg, s.x.display());
  ASSERT_TRUE(second.start());
  EXPECT_TRUE(second.waitForExit(VellicorProcess::kStartLimitMs));
  EXPECT_FALSE(s.waitForWindow("Vellicor Tools").isNull());
  EXPECT_TRUE(s.program->running());
}

TEST(Reopen, DockClickSwitchedOffDoesNothing) {
  ProgramSession s;
  s.setPrefs({{"EnableDockClick", "False"}});
  ASSERT_TRUE(s.start());
  VellicorProcess second(s.xdg, s.x.display());
  ASSERT_TRUE(second.start());
  EXPECT_TRUE(second.waitForExit(VellicorProcess::kStartLimitMs));
  // Give the running instance time to act on the request, then look.
  QThread::msleep(700);
  EXPECT_TRUE(s.input->windowGeometry("Vellicor Tools").isNull());
}
