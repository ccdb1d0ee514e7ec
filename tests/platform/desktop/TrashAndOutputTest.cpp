#include "platform/DebugOutput.h"
#include "platform/ToolkitMessages.h"
#include "platform/desktop/Trash.h"
#include "support/FileSizeLimit.h"
#include "support/MemoryMount.h"
#include "support/TempXdg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

namespace {
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
}  // namespace

TEST(Trash, MovesTheFileAndWritesItsInfo) {
  TempXdg xdg;
  xdg.applyToThisProcess();
  const QString source = xdg.root() + "/a file%.log";
  writeFile(source, "hello");
  ASSERT_TRUE(Trash::MoveToTrash(source, "crash.log"));
  EXPECT_FALSE(QFileInfo::exists(source));
  EXPECT_EQ(readAll(xdg.trashFiles() + "/crash.log"), "hello");
  const QByteArray info = readAll(xdg.data() + "/Trash/info/crash.log.trashinfo");
  EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=")) << info.constData();
  EXPECT_TRUE(info.contains("/a%20file%25.log\n")) << info.constData();
  // The freedesktop form, local time without zone: YYYY-MM-DDThh:mm:ss, the hour from 00 to 23.
  const QRegularExpressionMatch date =
      QRegularExpression("\nDeletionDate=(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2})\n").match(QString::fromLatin1(info));
  ASSERT_TRUE(date.hasMatch()) << info.constData();
  const QDateTime deleted = QDateTime::fromString(date.captured(1), Qt::ISODate);
  ASSERT_TRUE(deleted.isValid());
  EXPECT_LE(qAbs(deleted.secsTo(QDateTime::currentDateTime())), 5) << info.constData();
  EXPECT_TRUE(Trash::Contains("crash.log"));

  // A taken name is refused and the file stays where it was.
  writeFile(source, "second");
  EXPECT_FALSE(Trash::MoveToTrash(source, "crash.log"));
  EXPECT_EQ(readAll(source), "second");
  // Without a chosen name the first free one is taken.
  const QString same = xdg.root() + "/crash.log";
  writeFile(same, "third");
  ASSERT_TRUE(Trash::MoveToTrash(same));
  EXPECT_EQ(readAll(xdg.trashFiles() + "/crash 2.log"), "third");
}

// A trash on a full disk: the file stays where it was, and no cut-off info file is left to name it.
TEST(Trash, AFullDiskKeepsTheFileAndLeavesNoInfo) {
  TempXdg xdg;
  xdg.applyToThisProcess();
  const QString source = xdg.root() + "/shot.png";
  writeFile(source, "picture");
  QDir().mkpath(xdg.data() + "/Trash/info");
  bool moved = true;
  {
    FileSizeLimit full(20);
    moved = Trash::MoveToTrash(source, "shot.png");
  }
  EXPECT_FALSE(moved);
  EXPECT_EQ(readAll(source), "picture");
  EXPECT_EQ(QDir(xdg.data() + "/Trash/info").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
  EXPECT_FALSE(Trash::Contains("shot.png"));
}

// A file on another disk is copied into the Trash; when the original then cannot be removed it was
// not deleted, so the copy and its info go again and the delete fails.
TEST(Trash, AnOriginalThatCannotBeRemovedIsNotTrashed) {
  if (::geteuid() != 0 || !QFileInfo::exists(QStringLiteral("/dev/fuse")))
    GTEST_SKIP() << "mounting a file system takes root and FUSE";
  TempXdg xdg;
  xdg.applyToThisProcess();
  MemoryMount disk(MemoryMount::Sync::Works);
  ASSERT_TRUE(disk.IsMounted()) << disk.Error().toStdString();
  const QString source = disk.Path() + "/shot.png";
  writeFile(source, "picture");
  disk.SetUnlinkError(EPERM);
  EXPECT_FALSE(Trash::MoveToTrash(source, "shot.png"));
  EXPECT_EQ(readAll(source), "picture");
  for (const QString& folder : {xdg.trashFiles(), xdg.data() + "/Trash/info"})
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << folder.toStdString();
  EXPECT_FALSE(Trash::Contains("shot.png"));
  disk.SetUnlinkError(0);
}

TEST(DebugOutput, CutsAtTheCharacterLimitWithoutSplittingCharacters) {
  const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");  // one character, two UTF-16 units
  struct Case {
    QString text;
    QString expected;
  } cases[] = {
      {QString(300, 'x'), QString(255, 'x')},
      {QString(255, 'y'), QString(255, 'y')},
      {"short", "short"},
      {QString(254, 'z') + clef + "tail", QString(254, 'z') + clef},
      {QString(300, QChar(0xE9)), QString(255, QChar(0xE9))},
  };
  for (const Case& c : cases) EXPECT_EQ(DebugOutput::Truncate(c.text), c.expected);
}

// The debug output is the system log: a message reaches it whole up to the character limit, under
// the program's name, and standard error hears nothing of it. The system log is stood in for by a
// socket at /dev/log in a child of its own file-system view, which takes root.
TEST(DebugOutput, GoesToTheSystemLogNeverToStandardError) {
  if (::geteuid() != 0) GTEST_SKIP() << "stands in for the system log in a mount namespace, which takes root";
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    // A /dev of the child's own, with nothing but the stand-in's socket.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0)
      ::_exit(2);
    const int server = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
    // Any connection the process had to a system log goes; the next entry connects to the stand-in.
    ::closelog();
    // Standard error into a pipe of its own, read afterwards.
    const int errorCopy = ::dup(2);
    int errorEnds[2];
    if (::pipe(errorEnds) != 0) ::_exit(4);
    ::dup2(errorEnds[1], 2);
    ::close(errorEnds[1]);
    DebugOutput::Write(QString(300, QLatin1Char('x')));
    ::dup2(errorCopy, 2);
    char entry[4096] = {};
    const ssize_t got = ::recv(server, entry, sizeof entry - 1, MSG_DONTWAIT);
    char error[64] = {};
    ::fcntl(errorEnds[0], F_SETFL, O_NONBLOCK);
    const ssize_t said = ::read(errorEnds[0], error, sizeof error);
    const QByteArray report = QByteArray(entry, int(got > 0 ? got : 0)) + '\n' + QByteArray::number(qint64(said > 0 ? said : 0));
    (void)!::write(pipeEnds[1], report.constData(), size_t(report.size()));
    ::_exit(got > 0 ? 0 : 5);
  }
  ::close(pipeEnds[1]);
  QByteArray report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, int(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the child could not stand in for the system log, or nothing reached it";
  const int end = report.lastIndexOf('\n');
  const QByteArray entry = report.left(end);
  EXPECT_EQ(report.mid(end + 1), "0") << "standard error was written";
  // "<priority>time vellicor[pid]: message": debug level of the user facility is 15.
  EXPECT_TRUE(entry.startsWith("<15>")) << entry.constData();
  EXPECT_TRUE(entry.contains(" vellicor[")) << entry.constData();
  EXPECT_TRUE(entry.endsWith("]: " + QByteArray(255, 'x'))) << entry.constData();
}

// A fatal message of the toolkit often says only that it stops; the warnings before it say why,
// and may come before any log is open. The user reads them with the fatal one, in the program's
// own words, and the earlier warnings alone reach only the log.
TEST(ToolkitMessagesDeathTest, AFatalMessageTellsTheWarningsBeforeIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ToolkitMessages::Install({});
        qWarning("could not connect to display :99");
        qFatal("no platform plugin could be initialized");
      },
      "vellicor: the toolkit said: could not connect to display :99\n"
      "vellicor: the toolkit stops the program: no platform plugin could be initialized");
}

TEST(ToolkitMessages, AWarningAloneGoesToTheLogNotToStandardError) {
  QStringList logged;
  ToolkitMessages::Install([&](const QString& line) { logged << line; });
  ::testing::internal::CaptureStderr();
  qWarning("a note of the toolkit's");
  const std::string err = ::testing::internal::GetCapturedStderr();
  qInstallMessageHandler(nullptr);
  EXPECT_EQ(err, "");
  EXPECT_EQ(logged, QStringList{"Qt: a note of the toolkit's"});
}
