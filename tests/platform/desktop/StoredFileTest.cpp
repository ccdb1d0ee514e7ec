#include "platform/desktop/StoredFile.h"
#include "support/HangGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Status = StoredFile::Status;

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replace's new names come from the given values in turn, the last one over and over.
class NewNames {
public:
  explicit NewNames(QList<quint64> values) : values_(std::move(values)) {
    StoredFile::SetNewNameSource([this] { return values_.size() > 1 ? values_.takeFirst() : values_.first(); });
  }
  ~NewNames() { StoredFile::SetNewNameSource({}); }

private:
  QList<quint64> values_;
};
}  // namespace

// The bound is what the file may hold: a file of exactly that length is read, one byte more is
// refused, whether it is read whole or only opened. Bounds about one piece of reading too.
TEST(StoredFile, AFileOfExactlyItsBoundIsReadAndOneByteMoreIsNot) {
  QTemporaryDir dir;
  for (const qint64 bound : {qint64(0), qint64(1), qint64(4096), qint64(1 << 20) - 1, qint64(1 << 20),
                             qint64(1 << 20) + 1, qint64(3 << 20)}) {
    SCOPED_TRACE(bound);
    const QString exact = dir.path() + "/exact";
    const QString over = dir.path() + "/over";
    QByteArray bytes(bound + 1, 'b');
    for (qint64 i = 0; i < bytes.size(); i += 997) bytes[i] = char('0' + i % 10);
    write(exact, bytes.left(bound));
    write(over, bytes);

    QByteArray data = "left over";
    EXPECT_EQ(StoredFile::Read(exact, bound, data), Status::Ok);
    EXPECT_EQ(data, bytes.left(bound));
    QFile opened;
    EXPECT_EQ(StoredFile::Open(exact, bound, opened), Status::Ok);
    EXPECT_EQ(opened.size(), bound);

    data = "left over";
    EXPECT_EQ(StoredFile::Read(over, bound, data), Status::TooLarge);
    EXPECT_EQ(data, QByteArray());
    QFile refused;
    EXPECT_EQ(StoredFile::Open(over, bound, refused), Status::TooLarge);
    EXPECT_FALSE(refused.isOpen());
  }
}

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
    if (c.status != Status::Ok) {
      EXPECT_FALSE(why.isEmpty()) << c.name;
    }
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

// Something planted at the name Replace picks for its new file, a link above all, is never
// opened: Replace goes on under another name, and the place a link names stays as it was.
TEST(StoredFile, ReplaceNeverWritesThroughSomethingAtItsNewName) {
  QTemporaryDir dir;
  const QString users = dir.path() + "/users-file";
  const QString nowhere = dir.path() + "/nowhere";
  write(users, "the user's own");
  const struct {
    const char* what;
    QString linkTo;
  } cases[] = {{"a link to the user's file", users}, {"a link to nothing", nowhere}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.path() + "/data";
    write(path, "old");
    // 123456789 is "21i3v9" in base 36; the name after it is free.
    const QString planted = dir.path() + "/data.vellicor-new-21i3v9";
    ASSERT_TRUE(QFile::link(c.linkTo, planted));
    {
      NewNames names({123456789, 987654321});
      QString why;
      ASSERT_TRUE(StoredFile::Replace(path, "new bytes", &why)) << why.toStdString();
    }
    EXPECT_EQ(contents(path), QByteArray("new bytes"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    EXPECT_EQ(QFileInfo(planted).symLinkTarget(), c.linkTo);
    EXPECT_EQ(contents(users), QByteArray("the user's own"));
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"data", "data.vellicor-new-21i3v9", "users-file"}));
    ASSERT_TRUE(QFile::remove(planted));
  }
  // Every name it tries is taken: the file stays as it was and nothing is written anywhere.
  write(dir.path() + "/data", "old");
  ASSERT_TRUE(QFile::link(users, dir.path() + "/data.vellicor-new-21i3v9"));
  NewNames names({123456789});
  QString why;
  EXPECT_FALSE(StoredFile::Replace(dir.path() + "/data", "new bytes", &why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_EQ(contents(dir.path() + "/data"), QByteArray("old"));
  EXPECT_EQ(contents(users), QByteArray("the user's own"));
}

// After a killed run: the new files Replace left for the stored names go; anything that only
// looks like one stays, and so does whatever a link there names.
TEST(StoredFile, LeftoversOfAKilledReplaceGoAndLookAlikesStay) {
  QTemporaryDir dir;
  const QString d = dir.path() + "/folder";
  ASSERT_TRUE(QDir().mkpath(d));
  const QString users = dir.path() + "/users-file";
  write(users, "the user's own");
  enum class Kind { File, LinkToUsersFile, DanglingLink, Folder, Fifo, OtherUsersFile };
  const bool root = ::geteuid() == 0;
  const struct {
    const char* name;
    Kind kind;
    bool goes;
  } cases[] = {
      {"picdata.txt.vellicor-new-21i3v9", Kind::File, true},
      {"Vellicor Prefs.vellicor-new-0", Kind::File, true},
      // The largest random part there is: 2^64 - 1.
      {"picdata.txt.vellicor-new-3w5e11264sgsf", Kind::File, true},
      // Other stems, the stored name itself and its kept copies.
      {"notes.txt.vellicor-new-abc123", Kind::File, false},
      {"xpicdata.txt.vellicor-new-abc123", Kind::File, false},
      {"picdata.txt", Kind::File, false},
      {"picdata.txt.damaged-20240101-120000", Kind::File, false},
      {"Vellicor Prefs.vellicor-partial-abc123", Kind::File, false},
      // Our stem with a random part Replace never writes.
      {"picdata.txt.vellicor-new-", Kind::File, false},
      {"picdata.txt.vellicor-new-ABC123", Kind::File, false},
      {"picdata.txt.vellicor-new-0abc", Kind::File, false},
      {"picdata.txt.vellicor-new- abc", Kind::File, false},
      {"picdata.txt.vellicor-new-+abc", Kind::File, false},
      {"picdata.txt.vellicor-new-abc.bak", Kind::File, false},
      {"picdata.txt.vellicor-new-abc-2", Kind::File, false},
      {"picdata.txt.vellicor-new-3w5e11264sgsg", Kind::File, false},  // 2^64, beyond any value
      // Our names, but not a regular file of ours.
      {"picdata.txt.vellicor-new-link1", Kind::LinkToUsersFile, false},
      {"picdata.txt.vellicor-new-link2", Kind::DanglingLink, false},
      {"picdata.txt.vellicor-new-dir1", Kind::Folder, false},
      {"picdata.txt.vellicor-new-fifo1", Kind::Fifo, false},
      {"picdata.txt.vellicor-new-other1", Kind::OtherUsersFile, false},
  };
  for (const auto& c : cases) {
    const QString path = d + "/" + c.name;
    const QByteArray name = QFile::encodeName(path);
    switch (c.kind) {
      case Kind::File: write(path, "left"); break;
      case Kind::LinkToUsersFile: ASSERT_TRUE(QFile::link(users, path)); break;
      case Kind::DanglingLink: ASSERT_TRUE(QFile::link(dir.path() + "/nowhere", path)); break;
      case Kind::Folder: ASSERT_TRUE(QDir().mkpath(path)); break;
      case Kind::Fifo: ASSERT_EQ(::mkfifo(name.constData(), 0600), 0); break;
      case Kind::OtherUsersFile:
        // Only root can give a file away; for others the case is left out.
        if (!root) break;
        write(path, "left");
        ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
        break;
    }
  }
  if (!root) std::cout << "[ INFO     ] another user's file is left out when not run as root\n";

  const QStringList removed = StoredFile::RemoveReplaceLeftovers(d, {"picdata.txt", "Vellicor Prefs"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.kind == Kind::OtherUsersFile && !root) continue;
    struct stat st {};
    const bool there = ::lstat(QFile::encodeName(d + "/" + c.name).constData(), &st) == 0;
    EXPECT_EQ(there, !c.goes);
    EXPECT_EQ(removed.contains(c.name), c.goes);
  }
  EXPECT_EQ(contents(users), QByteArray("the user's own"));
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/nowhere"));

  // A folder that is not there has nothing to remove.
  EXPECT_EQ(StoredFile::RemoveReplaceLeftovers(dir.path() + "/missing", {"picdata.txt"}), QStringList());
}
