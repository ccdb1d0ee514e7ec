#include "shell/Rect.h"
#include "support/MovieRunSteps.h"
#include "support/ProgramSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace MovieRunSteps;

// A movie save that fails, in the real program: the message gives the system's reason, the result
// window's progress is as it was before Save, and a later Save to a good place writes the movie.
namespace {
const QRect kRegion(200, 150, 320, 240);
// The result window's progress group, its bar and time estimate, in the window's content.
const QRect kProgress(20, 152, 300, 64);

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Sets the program's file-size limit from outside, as a disk that fills up and gets room again.
bool limitFileSize(const ProgramSession& s, rlim_t limit) {
  const rlimit value{limit, RLIM_INFINITY};
  return ::prlimit(pid_t(s.program->pid()), RLIMIT_FSIZE, &value, nullptr) == 0;
}

struct FailedSave {
  const char* name;
  // Where the save goes, from the session's output folder.
  QString (*destination)(const QDir& out);
  // Room for the save, in bytes past what the log holds already; 0 for no limit.
  rlim_t room;
  // The reason the message gives.
  int error;
};
void PrintTo(const FailedSave& c, std::ostream* out) { *out << c.name; }

const FailedSave kFailedSaves[] = {
    // Another file system than the program's folders, where nobody, root included, may make a file.
    {"NoFileMayBeMadeThere", [](const QDir&) { return QStringLiteral("/sys/vellicor-out.mov"); }, 0, EACCES},
    // Less room than the movie needs, its first frame alone.
    {"TheDiskFillsUp", [](const QDir& out) { return out.filePath(QStringLiteral("lost.mov")); }, 16 * 1024, EFBIG},
};

class MovieSaveSession : public ::testing::Test {
protected:
  void SetUp() override {
    const Rect region(kRegion.left(), kRegion.top(), kRegion.width(), kRegion.height());
    s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"},
                {"movieregion", region.Serialize()}});
    out.removeRecursively();
    ASSERT_TRUE(out.mkpath(QStringLiteral(".")));
  }
  void TearDown() override { out.removeRecursively(); }

  // From F8 to a finished recording of the stored region: the result window, or an empty rectangle.
  QRect record() {
    if (!s.start()) {
      ADD_FAILURE() << s.program->stderrText().constData();
      return {};
    }
    // Narrow stripes of many colours: a picture that does not pack small, so the movie is
    // larger than the room a full disk leaves.
    for (int i = 0; i < kRegion.width() / 5; ++i)
      s.input->createWindow(QRect(kRegion.left() + i * 5, kRegion.top(), 5, kRegion.height()),
                            (0x2f1b07u * unsigned(i + 1)) & 0xffffffu, QStringLiteral("Stripe %1").arg(i));
    s.input->moveTo(5, 5);
    const QRect setup = openMovieSetup(s);
    if (setup.isNull()) return {};
    QThread::msleep(200);
    click(s, setup, kSetupHeight, kStart);
    if (!s.waitForLog(" -- FrameSeries.Constructor()")) return {};
    // Long enough for the bar to move: it moves every tenth frame.
    QThread::msleep(2000);
    s.input->tap("F8", 300);
    return s.waitForWindow(QStringLiteral("Finished Movie"), 20000);
  }

  // Clicks Save and answers the save dialog with path; the test waits for what the save does.
  ::testing::AssertionResult save(const QRect& result, const QString& path) {
    QThread::msleep(200);
    click(s, result, kResultHeight, kSave);
    return answerSaveDialog(s, path, SaveEnd::DialogClosed);
  }

  // The logged message of the failed save, once there; empty after a minute without one.
  QString failureMessage() {
    QString message;
    VellicorProcess::waitFor([&] {
      for (const QByteArray& line : s.logLines())
        if (line.startsWith("The movie could not be ")) message = QString::fromUtf8(line);
      return !message.isEmpty();
    }, 60000);
    return message;
  }

  QImage progress(const QRect& result) {
    return s.input->grabRoot(QRect(inContent(result, kResultHeight, kProgress.topLeft()), kProgress.size()));
  }

  ProgramSession s;
  // A folder name that typePath can type.
  QDir out{QDir::temp().filePath(QStringLiteral("vellicor-save-%1").arg(QCoreApplication::applicationPid()))};
};

class MovieSaveRun : public MovieSaveSession, public ::testing::WithParamInterface<FailedSave> {};

TEST_P(MovieSaveRun, TheMessageGivesTheReasonAndTheProgressIsAsBeforeSave) {
  const FailedSave& c = GetParam();
  const QRect result = record();
  ASSERT_FALSE(result.isNull()) << s.log().constData();
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Finished Movie"))) << s.input->focusedWindowName().toStdString();
  const QImage before = progress(result);

  // The log goes on growing below the limit; only the movie is too large for it.
  const rlim_t limit = c.room ? rlim_t(QFileInfo(s.xdg.supportFolder() + "/crash.log").size()) + c.room : 0;
  if (limit) {
    ASSERT_TRUE(limitFileSize(s, limit)) << std::strerror(errno);
  }
  const QString destination = c.destination(out);
  ASSERT_TRUE(save(result, destination));
  const QString message = failureMessage();
  ASSERT_FALSE(message.isEmpty()) << "no message; at the destination: " << QFileInfo(destination).size()
                                   << " bytes; the log:\n" << s.log().constData();
  EXPECT_TRUE(message.contains(errnoText(c.error))) << message.toStdString();
  EXPECT_FALSE(message.contains(errnoText(EXDEV))) << message.toStdString();
  EXPECT_FALSE(QFileInfo::exists(destination));
  // Room again.
  if (limit) {
    ASSERT_TRUE(limitFileSize(s, RLIM_INFINITY));
  }

  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Vellicor")).isNull());
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Vellicor"), 10000)) << s.input->focusedWindowName().toStdString();
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Vellicor")));
  // The bar and the estimate as they were before Save, not those of the write that is over.
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return progress(result) == before; }, 5000))
      << "the progress differs from before Save";

  // A later Save to a good place writes the whole movie.
  const QString good = out.filePath(QStringLiteral("good.mov"));
  ASSERT_TRUE(save(result, good));
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo::exists(good); }, 60000)) << s.log().constData();
  EXPECT_EQ(videoStream(good), QStringLiteral("video,320,240"));
  // The limit was below what the movie needs: the failure was the full disk's.
  if (limit) {
    EXPECT_GT(QFileInfo(good).size(), qint64(limit));
  }
  ASSERT_TRUE(s.quit());
}

INSTANTIATE_TEST_SUITE_P(Cases, MovieSaveRun, ::testing::ValuesIn(kFailedSaves),
                         [](const auto& info) { return std::string(info.param.name); });

// A disk-mode recording whose frames were all removed from "Movie Cache" after it ended (by
// another program, or a cleaner of the scratch folder): Save says the frames are gone, nothing is
// made at the chosen name or kept, and the window keeps the recording.
TEST_F(MovieSaveSession, ARecordingWhoseFramesAreGoneSavesNothing) {
  ASSERT_TRUE(startRecording(s, FrameStore::OnDisk));
  const QDir cache(s.xdg.supportFolder() + QStringLiteral("/Movie Cache"));
  const auto frameFiles = [&] { return cache.entryList({QStringLiteral("*.pict")}, QDir::Files); };
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return frameFiles().size() >= 3; }, 20000)) << s.log().constData();
  s.input->tap("F8", 300);
  const QRect result = s.waitForWindow(QStringLiteral("Finished Movie"), 20000);
  ASSERT_FALSE(result.isNull()) << s.log().constData();
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Finished Movie"))) << s.input->focusedWindowName().toStdString();
  const QStringList frames = frameFiles();
  ASSERT_GE(frames.size(), 3);
  for (const QString& name : frames) ASSERT_TRUE(QFile::remove(cache.filePath(name))) << name.toStdString();
  const QString destination = out.filePath(QStringLiteral("gone.mov"));

  ASSERT_TRUE(save(result, destination));
  // The refusal, or the file when the save went on regardless.
  QString message;
  ASSERT_TRUE(VellicorProcess::waitFor([&] {
    for (const QByteArray& line : s.logLines())
      if (line.startsWith("The movie could not be ")) message = QString::fromUtf8(line);
    return !message.isEmpty() || QFileInfo::exists(destination);
  }, 60000)) << s.log().constData();
  ASSERT_FALSE(message.isEmpty()) << "saved at " << destination.toStdString() << "; the log:\n" << s.log().constData();
  EXPECT_TRUE(message.contains(QStringLiteral("the recording's frames are gone"))) << message.toStdString();
  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Vellicor")).isNull());
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Vellicor"), 10000)) << s.input->focusedWindowName().toStdString();
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Vellicor")));
  EXPECT_EQ(out.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
  EXPECT_TRUE(QDir(s.xdg.supportFolder()).entryList({QStringLiteral("Recorded Movie *.mov")}, QDir::Files).isEmpty());
  EXPECT_TRUE(s.logLines().contains("Frame 0=nil")) << s.log().constData();
  EXPECT_FALSE(s.waitForWindow(QStringLiteral("Finished Movie"), 1000).isNull()) << "the result window closed";
  ASSERT_TRUE(s.quit());
}
}  // namespace
