#include "platform/desktop/StoredFile.h"
#include "support/HangGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
using Status = StoredFile::Status;

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}
}  // namespace

// Whatever is in place of a stored file, reading returns at once with a bounded result.
TEST(StoredFile, OnlyRegularFilesWithinTheBoundAreRead) {
  QTemporaryDir dir;
  const QString d = dir.path();
  write(d + "/small", "hello");
  write(d + "/large", QByteArray(2000, 'x'));
  ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/fifo").constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", d + "/zero"));
  ASSERT_TRUE(QFile::link(d + "/small", d + "/link"));
  ASSERT_TRUE(QFile::link(d + "/gone", d + "/dangling"));
  QDir().mkpath(d + "/folder");
  const struct {
    const char* name;
    Status status;
    QByteArray data;
  } cases[] = {
      {"small", Status::Ok, "hello"},
      {"link", Status::Ok, "hello"},
      {"large", Status::TooLarge, ""},
      {"fifo", Status::NotRegular, ""},
      {"zero", Status::NotRegular, ""},
      {"folder", Status::NotRegular, ""},
      {"missing", Status::Missing, ""},
      {"dangling", Status::Missing, ""},
  };
  for (const auto& c : cases) {
    QByteArray data = "left over";
    QString why;
    HangGuard guard(std::string("reading the ") + c.name + " in place of a stored file");
    EXPECT_EQ(StoredFile::Read(d + "/" + c.name, 1000, data, &why), c.status) << c.name;
    EXPECT_EQ(data, c.data) << c.name;
    if (c.status != Status::Ok) EXPECT_FALSE(why.isEmpty()) << c.name;
  }
}

TEST(StoredFile, TailOfALongFileAndNothingFromAFifo) {
  QTemporaryDir dir;
  QByteArray log;
  for (int i = 0; i < 1000; ++i) log += "line " + QByteArray::number(i) + "\n";
  write(dir.path() + "/log", log);
  QByteArray tail;
  ASSERT_EQ(StoredFile::ReadTail(dir.path() + "/log", 100, tail), Status::Ok);
  EXPECT_EQ(tail, log.right(100));
  ASSERT_EQ(StoredFile::ReadTail(dir.path() + "/log", 1 << 20, tail), Status::Ok);
  EXPECT_EQ(tail, log);
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.path() + "/fifo").constData(), 0600), 0);
  HangGuard guard("reading the tail of a FIFO");
  EXPECT_EQ(StoredFile::ReadTail(dir.path() + "/fifo", 100, tail), Status::NotRegular);
}

TEST(StoredFile, DamagedCopiesAreKeptUnderFreeNames) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/data";
  write(path, QByteArray("\x00\x09short", 7));
  const QString first = StoredFile::KeepDamagedCopy(path);
  const QString second = StoredFile::KeepDamagedCopy(path);
  ASSERT_FALSE(first.isEmpty());
  ASSERT_FALSE(second.isEmpty());
  EXPECT_NE(first, second);
  EXPECT_TRUE(QFileInfo(first).fileName().startsWith("data.damaged-"));
  for (const QString& copy : {first, second}) {
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\x00\x09short", 7));
  }
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.path() + "/fifo").constData(), 0600), 0);
  HangGuard guard("keeping a copy of a FIFO");
  EXPECT_TRUE(StoredFile::KeepDamagedCopy(dir.path() + "/fifo").isEmpty());
}

// Replacing writes the name itself: a link there, to a file or to nothing, is replaced and the
// file it names is left alone; a regular file keeps its permissions; nothing else is left behind.
TEST(StoredFile, ReplaceWritesTheNameNeverThroughALink) {
  QTemporaryDir dir;
  const QString target = dir.path() + "/users-file";
  write(target, "the user's own");
  const struct {
    const char* what;
    QString name;
    QString linkTo;  // empty: a regular file of mode 0640 is there
  } cases[] = {{"a link to a file", dir.path() + "/linked", target},
               {"a link to nothing", dir.path() + "/dangling", dir.path() + "/missing"},
               {"a regular file", dir.path() + "/plain", QString()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.linkTo.isEmpty()) {
      write(c.name, "old");
      ASSERT_EQ(::chmod(QFile::encodeName(c.name).constData(), 0640), 0);
    } else {
      ASSERT_TRUE(QFile::link(c.linkTo, c.name));
    }
    QString why;
    ASSERT_TRUE(StoredFile::Replace(c.name, "new bytes", &why)) << why.toStdString();
    const QFileInfo info(c.name);
    EXPECT_FALSE(info.isSymLink());
    QByteArray got;
    EXPECT_EQ(StoredFile::Read(c.name, 100, got), Status::Ok);
    EXPECT_EQ(got, QByteArray("new bytes"));
    if (c.linkTo.isEmpty()) {
      struct stat st {};
      ASSERT_EQ(::stat(QFile::encodeName(c.name).constData(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
  }
  QByteArray users;
  EXPECT_EQ(StoredFile::Read(target, 100, users), Status::Ok);
  EXPECT_EQ(users, QByteArray("the user's own"));
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/missing"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 4)
      << QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(", ").toStdString();
}
