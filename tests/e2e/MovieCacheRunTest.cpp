#include "shell/Rect.h"
#include "support/ProgramSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// A disk-mode recording whose scratch folder anyone may write in (mode 0777, not sticky, so anyone
// may rename what is in it): another user who renames "Movie Cache" away part-way through and
// puts a link to a folder of their own at its name gets no frame, and the saved movie is made of
// the recording's own frames.
namespace {
// Owns the folder the link leads to; only root can give a folder to another user.
constexpr uid_t kOtherUser = 12345;
// The set-up window's disk-mode and Start buttons, and the result window's Save button, in their
// content's coordinates; the content sits at the bottom of each window, under its menu bar.
const QPoint kOnDisk(38 + 10, 76 + 10);
const QPoint kStart(430 + 27, 127 + 10);
const QPoint kSave(249 + 34, 232 + 10);
constexpr int kSetupHeight = 167;
constexpr int kResultHeight = 270;

QPoint inContent(const QRect& window, int contentHeight, QPoint p) {
  return QPoint(window.left() + p.x(), window.bottom() + 1 - contentHeight + p.y());
}

void click(ProgramSession& s, const QRect& window, int contentHeight, QPoint p) {
  const QPoint at = inContent(window, contentHeight, p);
  s.input->click(at.x(), at.y());
}

// From F8 to the set-up window through the tools window's movie area: its rectangle once it
// holds the keyboard, or an empty one.
QRect openMovieSetup(ProgramSession& s) {
  const QRect tools = s.tapUntilWindow("F8", QStringLiteral("Vellicor Tools"));
  if (tools.isNull()) return {};
  s.input->click(tools.left() + 340 + 70, tools.top() + 14 + 57);
  const QRect setup = s.waitForWindow(QStringLiteral("Movie Capture"));
  if (setup.isNull() || !s.waitForNoWindow(QStringLiteral("Vellicor Tools")) ||
      !s.waitForFocus(QStringLiteral("Movie Capture")))
    return {};
  return setup;
}

// Types a path of lower-case letters, digits and / - . into the focused field.
void typePath(XTestDriver& input, const QString& text) {
  for (QChar c : text) {
    const char* sym = c == '/' ? "slash" : c == '-' ? "minus" : c == '.' ? "period" : nullptr;
    const QByteArray plain(1, char(c.toLatin1()));
    input.tap(sym ? sym : plain.constData(), 5);
  }
}

// Answers the open save dialog with path and waits for the movie to be written there.
::testing::AssertionResult answerSaveDialog(ProgramSession& s, const QString& path) {
  if (s.waitForWindow(QStringLiteral("Save As")).isNull())
    return ::testing::AssertionFailure() << "no save dialog: " << s.input->mappedWindowNames().join(", ").toStdString();
  if (!s.waitForFocus(QStringLiteral("Save As"), 10000))
    return ::testing::AssertionFailure() << "the save dialog did not take the keyboard";
  s.input->keyDown("Control_L");
  s.input->tap("a");
  s.input->keyUp("Control_L");
  typePath(*s.input, path);
  s.input->tap("Return");
  // The name completer's list may still be up when Return comes; Return then only closes it.
  if (!s.waitForNoWindow(QStringLiteral("Save As"), 3000)) s.input->tap("Return");
  if (!s.waitForNoWindow(QStringLiteral("Save As")))
    return ::testing::AssertionFailure() << "the save dialog stayed open after Return";
  if (!s.waitForLog("~recMovie::ProcessFrames()", 1, 60000) ||
      !VellicorProcess::waitFor([&] { return QFileInfo::exists(path); }, 60000))
    return ::testing::AssertionFailure() << "not saved: " << path.toStdString() << "; the log:\n" << s.log().right(2000).constData();
  return ::testing::AssertionSuccess();
}

// The frame files in folder, by name.
QStringList frameFiles(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.pict")}, QDir::Files | QDir::System, QDir::Name);
}

// The video packets in the movie: one for every frame written into it.
int moviePackets(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                      QStringLiteral("v:0"), QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                                      QStringLiteral("stream=nb_read_packets"), QStringLiteral("-of"),
                                      QStringLiteral("csv=p=0"), path});
  p.waitForFinished(30000);
  bool ok = false;
  const int packets = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toInt(&ok);
  return ok ? packets : -1;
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
  const QString scratch = s.xdg.root() + "/shared";
  const QString cache = scratch + "/Movie Cache";
  const QString moved = scratch + "/moved";
  const QString theirs = s.xdg.root() + "/someone-elses";
  ASSERT_TRUE(QDir().mkpath(scratch));
  ASSERT_EQ(::chmod(QFile::encodeName(scratch).constData(), 0777), 0);
  ASSERT_TRUE(QDir().mkpath(theirs));
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kOtherUser, kOtherUser), 0);
  }
  ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
  const Rect region(200, 150, 320, 240);
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"},
              {"movieregion", region.Serialize()}, {"scratchfolder", QFile::encodeName(scratch)}});
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->moveTo(5, 5);
  const QRect setup = openMovieSetup(s);
  ASSERT_FALSE(setup.isNull());
  click(s, setup, kSetupHeight, kOnDisk);
  click(s, setup, kSetupHeight, kStart);
  ASSERT_TRUE(s.waitForLog(" -- FrameSeries.Constructor()")) << "the recording did not start";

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
  ASSERT_TRUE(answerSaveDialog(s, path));
  // Every frame of the recording, from its own folder, in the movie.
  EXPECT_EQ(loggedFrameCount(s), ours);
  QList<QByteArray> missing;
  for (const QByteArray& line : s.logLines())
    if (line.endsWith("=nil")) missing << line;
  EXPECT_TRUE(missing.isEmpty()) << "frames missing from the movie: " << missing.join(", ").constData();
  EXPECT_EQ(moviePackets(path), ours);
  ASSERT_TRUE(s.quit());
  out.removeRecursively();

  EXPECT_TRUE(QFileInfo(cache).isSymLink()) << "the link put at the name was removed";
  EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), QStringList());
}
