#include "platform/DebugOutput.h"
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
