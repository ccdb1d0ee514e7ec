#include "shell/Rect.h"
#include "support/MovieRunSteps.h"
#include "support/ProgramSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace MovieRunSteps;

// A disk-mode recording whose scratch folder anyone may write in (mode 0777, not sticky, so anyone
// may rename what is in it): another user who renames "Movie Cache" away part-way through and
// puts a link to a folder of their own at its name gets no frame, and the saved movie is made of
// the recording's own frames.
namespace {
// Owns the folder the link leads to; only root can give a folder to another user.
constexpr uid_t kOtherUser = 12345;
// The frame files in folder, by name.
QStringList frameFiles(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.pict")}, QDir::Files | QDir::System, QDir::Name);
}

// A scratch folder anyone may write in and not sticky, so anyone may rename what is in it; empty
// when it could not be made.
QString sharedScratchFolder(const ProgramSession& s) {
  const QString scratch = s.xdg.root() + "/shared";
  if (!QDir().mkpath(scratch) || ::chmod(QFile::encodeName(scratch).constData(), 0777) != 0) return QString();
  return scratch;
}

// The number after "NumberFrames = " in the log, the frames the program saves; -1 when not logged.
int loggedFrameCount(const ProgramSession& s) {
  for (const QByteArray& line : s.logLines())
    if (line.startsWith("NumberFrames = ")) return line.mid(15).toInt();
  return -1;
}
}  // namespace

TEST(MovieCacheRun, ANameSwappedMidRecordingGetsNoFrameAndTheMovieHoldsTheRecordingsOwn) {
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  const QString scratch = sharedScratchFolder(s);
  ASSERT_FALSE(scratch.isEmpty());
  const QString cache = scratch + "/Movie Cache";
  const QString moved = scratch + "/moved";
  const QString theirs = s.xdg.root() + "/someone-elses";
  ASSERT_TRUE(QDir().mkpath(theirs));
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kOtherUser, kOtherUser), 0);
  }
  ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
  const Rect region(200, 150, 320, 240);
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"},
              {"movieregion", region.Serialize()}, {"scratchfolder", QFile::encodeName(scratch)}});
  ASSERT_TRUE(startRecording(s, FrameStore::OnDisk));

  // Once the recording has written in it, the folder is renamed away and a link put in its place.
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return !frameFiles(cache).isEmpty(); }, 10000)) << "no frame written";
  ASSERT_EQ(std::rename(QFile::encodeName(cache).constData(), QFile::encodeName(moved).constData()), 0);
  ASSERT_TRUE(QFile::link(theirs, cache));
  const int atSwap = int(frameFiles(moved).size());
  // Some more frames, wherever they go.
  ASSERT_TRUE(VellicorProcess::waitFor(
      [&] { return frameFiles(moved).size() + frameFiles(theirs).size() >= atSwap + 5; }, 10000))
      << "the recording wrote no more frames after the swap";
  s.input->tap("F8", 300);
  const QRect result = s.waitForWindow(QStringLiteral("Finished Movie"), 20000);
  ASSERT_FALSE(result.isNull()) << s.log().right(2000).constData();

  const QStringList leaked = frameFiles(theirs);
  EXPECT_TRUE(leaked.isEmpty()) << "frames went to the other user's folder: " << leaked.join(", ").toStdString();
  const int ours = int(frameFiles(moved).size());
  EXPECT_GT(ours, atSwap) << "the recording's own folder got no frame after the swap";
  // What the other user may do with frames in their folder: delete them.
  for (const QString& name : leaked) QFile::remove(theirs + "/" + name);

  QDir out(QDir::temp().filePath(QStringLiteral("vellicor-moviecache-%1").arg(QCoreApplication::applicationPid())));
  out.removeRecursively();
  ASSERT_TRUE(out.mkpath(QStringLiteral(".")));
  const QString path = out.filePath(QStringLiteral("swapped.mov"));
  click(s, result, kResultHeight, kSave);
  ASSERT_TRUE(answerSaveDialog(s, path, SaveEnd::WritingLoggedAndFileWritten));
  // Every frame of the recording, from its own folder, in the movie.
  EXPECT_EQ(loggedFrameCount(s), ours);
  QList<QByteArray> missing;
  for (const QByteArray& line : s.logLines())
    if (line.endsWith("=nil")) missing << line;
  EXPECT_TRUE(missing.isEmpty()) << "frames missing from the movie: " << missing.join(", ").constData();
  EXPECT_EQ(videoPackets(path), ours);
  ASSERT_TRUE(s.quit());
  out.removeRecursively();

  EXPECT_TRUE(QFileInfo(cache).isSymLink()) << "the link put at the name was removed";
  EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), QStringList());
}

// Another user's link named "Movie Cache" in the shared scratch folder, to a folder of the user's
// own holding a frame-named file: Start is refused with a message and the set-up window stays; the
// link, and the folder it names, stay as they were through the start, the refusal and the next
// start's clean-up.
TEST(MovieCacheRun, AnotherUsersLinkAtTheNameIsRefusedAndLeftAsItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  const QString scratch = sharedScratchFolder(s);
  ASSERT_FALSE(scratch.isEmpty());
  const QString cache = scratch + "/Movie Cache";
  const QString ours = s.xdg.root() + "/ours";
  ASSERT_TRUE(QDir().mkpath(ours));
  ASSERT_EQ(::chmod(QFile::encodeName(ours).constData(), 0700), 0);
  {
    QFile f(ours + "/0000.pict");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QFile::link(ours, cache));
  ASSERT_EQ(::lchown(QFile::encodeName(cache).constData(), kOtherUser, kOtherUser), 0);
  const auto state = [&] {
    struct stat st {};
    if (::lstat(QFile::encodeName(cache).constData(), &st) != 0) return std::string("missing");
    return QStringLiteral("uid %1 link %2 -> %3 holding %4")
        .arg(st.st_uid)
        .arg(S_ISLNK(st.st_mode))
        .arg(QFile::symLinkTarget(cache), QDir(ours).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' '))
        .toStdString();
  };
  const std::string before = state();
  const Rect region(200, 150, 320, 240);
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"},
              {"movieregion", region.Serialize()}, {"scratchfolder", QFile::encodeName(scratch)}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  EXPECT_EQ(state(), before) << "the start-up clean-up touched it";

  s.input->moveTo(5, 5);
  const QRect setup = openMovieSetup(s, ToolsWindow::NotAwaited);
  ASSERT_FALSE(setup.isNull());
  pressStartOnDisk(s, setup);
  EXPECT_FALSE(s.waitForWindow(QStringLiteral("Vellicor"), 10000).isNull()) << "no message";
  EXPECT_FALSE(s.input->windowGeometry(QStringLiteral("Movie Capture")).isNull()) << "the set-up window closed";
  EXPECT_EQ(s.countLog(" -- FrameSeries.Constructor()"), 0) << "a recording started";
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(s.quit());
  EXPECT_EQ(state(), before);
}
