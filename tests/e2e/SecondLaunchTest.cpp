#include "shell/Rect.h"
#include "support/MovieRunSteps.h"
#include "support/ProgramSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace MovieRunSteps;

// A later launch whose environment differs from the running copy's (no runtime folder, as under
// su, ssh or cron; another one; another temporary folder; a runtime folder too deep for a socket)
// reaches the running copy and ends with status 0. With no window open, the running copy shows its
// tools window for it; during a disk-mode recording the launch leaves the recording's frames and the
// crash marker alone, and the movie saved afterwards holds every frame.
namespace {
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList frameFiles(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.pict")}, QDir::Files | QDir::System, QDir::Name);
}

// What of ours is in folder (Qt itself may make a runtime folder in the temporary folder).
QStringList oursIn(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*vellicor*")},
                                QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

QString privateFolder(const QString& path) {
  QDir().mkpath(path);
  ::chmod(QFile::encodeName(path).constData(), 0700);
  return path;
}

// The number after "NumberFrames = " in the log, the frames the program saves; -1 when not logged.
int loggedFrameCount(const ProgramSession& s) {
  for (const QByteArray& line : s.logLines())
    if (line.startsWith("NumberFrames = ")) return line.mid(15).toInt();
  return -1;
}

struct Environment {
  const char* what;
  QString runtime;  // null: unset
  QString tmp;
};

// Starts a later launch in env and waits for it to end; success when it ended with status 0.
::testing::AssertionResult launchAgain(ProgramSession& s, const Environment& env) {
  VellicorProcess later(s.xdg, s.x.display());
  if (env.runtime.isNull()) later.unsetEnv(QStringLiteral("XDG_RUNTIME_DIR"));
  else later.setEnv(QStringLiteral("XDG_RUNTIME_DIR"), env.runtime);
  later.setEnv(QStringLiteral("TMPDIR"), env.tmp);
  if (!later.start()) return ::testing::AssertionFailure() << "it did not start";
  if (!later.waitForExit(VellicorProcess::kStartLimitMs)) return ::testing::AssertionFailure() << "it runs beside the first";
  if (later.exitCode() != 0)
    return ::testing::AssertionFailure() << "status " << later.exitCode() << ": " << later.stderrText().constData();
  return ::testing::AssertionSuccess();
}
}  // namespace

TEST(SecondLaunch, FromAnyEnvironmentReachesTheRunningCopyAndLeavesItsFilesAlone) {
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  const QString root = s.xdg.root();
  const QString scratch = privateFolder(root + "/scratch");
  const QString firstTmp = privateFolder(root + "/tmp-first");
  const QString otherTmp = privateFolder(root + "/tmp-other");
  const QString otherRuntime = privateFolder(root + "/run-other");
  // A socket's path in it would pass the 108 bytes of a Unix socket address.
  const QString deepRuntime = privateFolder(root + "/" + QString(110, QLatin1Char('r')));
  s.setEnv(QStringLiteral("TMPDIR"), firstTmp);
  const Environment environments[] = {
      {"no runtime folder", QString(), firstTmp},
      {"another private runtime folder", otherRuntime, firstTmp},
      {"no runtime folder and another temporary folder", QString(), otherTmp},
      {"a runtime folder too deep for a socket", deepRuntime, otherTmp},
  };
  const Rect region(200, 150, 160, 120);
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"},
              {"movieregion", region.Serialize()}, {"scratchfolder", QFile::encodeName(scratch)}});
  // It gives the keyboard to the tools window a request shows, as a desktop does.
  ASSERT_TRUE(s.startWindowManager());
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  const QString marker = s.xdg.supportFolder() + "/pidfile";
  const QByteArray markerBytes = readAll(marker);
  ASSERT_FALSE(markerBytes.isEmpty());

  // With no window open, each later launch brings up the tools window.
  for (const Environment& env : environments) {
    SCOPED_TRACE(env.what);
    EXPECT_TRUE(launchAgain(s, env));
    EXPECT_FALSE(s.waitForWindow(QStringLiteral("Vellicor Tools")).isNull()) << "the running copy was not reached";
    ASSERT_TRUE(s.waitForFocus(QStringLiteral("Vellicor Tools")));
    s.input->tap("Escape");
    ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Vellicor Tools")));
    EXPECT_EQ(readAll(marker), markerBytes);
  }

  s.input->moveTo(5, 5);
  const QRect setup = openMovieSetup(s);
  ASSERT_FALSE(setup.isNull()) << "no movie set-up window";
  pressStartOnDisk(s, setup);
  ASSERT_TRUE(s.waitForLog(" -- FrameSeries.Constructor()")) << "the recording did not start";
  const QString cache = scratch + "/Movie Cache";
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return !frameFiles(cache).isEmpty(); })) << "no frame written";

  // While it records, its event loop waits for the recording, and the request with it.
  for (const Environment& env : environments) {
    SCOPED_TRACE(env.what);
    const QStringList framesBefore = frameFiles(cache);
    EXPECT_TRUE(launchAgain(s, env));
    ASSERT_TRUE(s.program->running());
    EXPECT_EQ(readAll(marker), markerBytes);
    // Every frame is still there, and the recording goes on.
    const QStringList framesAfter = frameFiles(cache);
    for (const QString& frame : framesBefore) EXPECT_TRUE(framesAfter.contains(frame)) << frame.toStdString();
    EXPECT_TRUE(VellicorProcess::waitFor([&] { return frameFiles(cache).size() > framesAfter.size(); }));
    for (const QString& folder : {otherRuntime, deepRuntime, otherTmp})
      EXPECT_TRUE(oursIn(folder).isEmpty()) << folder.toStdString() << ": " << oursIn(folder).join(' ').toStdString();
  }

  // The recording, untouched, is saved whole.
  s.input->tap("F8", 300);
  const QRect result = s.waitForWindow(QStringLiteral("Finished Movie"), 20000);
  ASSERT_FALSE(result.isNull()) << s.log().right(2000).constData();
  QDir out(QDir::temp().filePath(QStringLiteral("vellicor-secondlaunch-%1").arg(QCoreApplication::applicationPid())));
  out.removeRecursively();
  ASSERT_TRUE(out.mkpath(QStringLiteral(".")));
  const QString path = out.filePath(QStringLiteral("recorded.mov"));
  click(s, result, kResultHeight, kSave);
  ASSERT_TRUE(answerSaveDialog(s, path, SaveEnd::WritingLoggedAndFileWritten));
  const int frames = loggedFrameCount(s);
  EXPECT_GT(frames, 4);
  EXPECT_EQ(videoPackets(path), frames);
  EXPECT_EQ(videoStream(path), QStringLiteral("video,160,120"));
  out.removeRecursively();

  // With its socket gone, the running copy cannot be reached: a later launch names it and fails,
  // and leaves it alone.
  const QStringList sockets = QDir(s.xdg.runtime()).entryList({QStringLiteral("*.sock")}, QDir::System);
  ASSERT_EQ(sockets.size(), 1);
  ASSERT_TRUE(QFile::remove(s.xdg.runtime() + "/" + sockets.first()));
  {
    // A launch from the desktop's menu has no terminal: it says so in a window, closed by Return.
    const int boxesBefore = s.input->windowGeometries(QStringLiteral("Vellicor")).size();
    VellicorProcess later(s.xdg, s.x.display());
    ASSERT_TRUE(later.start());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return s.input->windowGeometries(QStringLiteral("Vellicor")).size() > boxesBefore; }, 10000))
        << "no message shown";
    EXPECT_TRUE(s.program->running());
    ASSERT_TRUE(s.waitForFocus(QStringLiteral("Vellicor")));
    s.input->tap("Return");
    ASSERT_TRUE(later.waitForExit(VellicorProcess::kStartLimitMs));
    EXPECT_EQ(later.exitCode(), 1);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const QByteArray said = later.stderrText();
    EXPECT_TRUE(said.contains("process " + QByteArray::number(s.program->pid()))) << said.constData();
    EXPECT_TRUE(said.contains(host)) << said.constData();
  }
  EXPECT_TRUE(s.program->running());
  EXPECT_EQ(readAll(marker), markerBytes);
  EXPECT_TRUE(s.quit());
}
