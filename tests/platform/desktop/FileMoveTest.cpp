#include "platform/desktop/FileMove.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/MemoryMount.h"
#include "support/NewNameValues.h"
#include "support/UnprivilegedChild.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// Moves across file systems, which copy: each step that fails gives the system's reason for that
// step, and leaves the original where it was and nothing new at the target.
namespace {
dev_t deviceOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// What stands at each name in folder, as lstat and a reader tell it: inode, type and mode, owner,
// and what it holds (a file's bytes, a link's target, a folder's entries).
std::map<std::string, std::string> listing(const QString& folder) {
  std::map<std::string, std::string> found;
  for (const QString& name : entries(folder)) {
    const QString path = folder + "/" + name;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(encoded.constData(), &st) != 0) continue;
    QByteArray holds;
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      const ssize_t n = ::readlink(encoded.constData(), target, sizeof target);
      holds = "-> " + QByteArray(target, n > 0 ? int(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
      holds = "[" + entries(path).join(' ').toUtf8() + "]";
    } else {
      const QByteArray bytes = FileBytes::Read(path);
      holds = QByteArray::number(bytes.size()) + " bytes " +
              QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12);
    }
    found[name.toStdString()] = QStringLiteral("inode %1, mode %2, owner %3, %4")
                                    .arg(st.st_ino)
                                    .arg(st.st_mode, 0, 8)
                                    .arg(st.st_uid)
                                    .arg(QString::fromUtf8(holds))
                                    .toStdString();
  }
  return found;
}

// More than one read's worth, so the copy goes round its loop; every byte differs from its
// neighbours, so a lost or repeated block shows.
QByteArray movieBytes() {
  QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7 + i / 251) & 0xff);
  return bytes;
}

// The move, run by the unprivileged user nobody in a child process (the caller is root); whether it
// succeeded, and why not in why.
bool moveAsNobody(const QString& source, const QString& target, QString* why) {
  int fds[2];
  if (::pipe(fds) != 0) return true;
  const int result = UnprivilegedChild::Run([&] {
    ::close(fds[0]);
    QString reason;
    const bool moved = FileMove::MoveFile(source, target, &reason);
    const QByteArray text = reason.toUtf8();
    if (::write(fds[1], text.constData(), size_t(text.size())) != text.size()) return 2;
    return moved ? 1 : 0;
  });
  ::close(fds[1]);
  char buffer[1024];
  const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
  ::close(fds[0]);
  EXPECT_NE(result, UnprivilegedChild::kCouldNotDrop);
  EXPECT_TRUE(result == 0 || result == 1) << "the child ended with " << result;
  *why = QString::fromUtf8(buffer, n > 0 ? n : 0);
  return result != 0;
}

class FileMoveAcross : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(here.isValid());
    // tmpfs: /tmp is often on the same disk as everything else.
    if (!other.isValid() || deviceOf(other.path()) == deviceOf(here.path()))
      GTEST_SKIP() << "no second file system at /dev/shm";
    source = here.filePath("movie.mov");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                 QFileDevice::ReadOther));
  }

  const QByteArray bytes = movieBytes();
  QTemporaryDir here;
  QTemporaryDir other{QStringLiteral("/dev/shm/vellicor-move-XXXXXX")};
  QString source;
};

TEST_F(FileMoveAcross, TheFileArrivesWholeInPlaceOfTheOldOne) {
  const QString target = other.filePath("saved.mov");
  {
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older movie");
  }
  QString why;
  ASSERT_TRUE(FileMove::MoveFile(source, target, &why)) << why.toStdString();
  EXPECT_EQ(FileBytes::Read(target), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, mode_t(0644)) << "permissions not kept";
  EXPECT_FALSE(QFileInfo::exists(source));
  EXPECT_EQ(entries(other.path()), QStringList{"saved.mov"});
}

enum class Run { AsIs, OnAFullDisk, AsAnotherUser };

struct MoveFailure {
  const char* name;
  // The target, with whatever makes the move fail set up; other is a folder on the other file
  // system, source the file to move.
  QString (*arrange)(const QString& other, const QString& source);
  Run run;
  // The reason is this call's: strerror of it.
  int error;
};
void PrintTo(const MoveFailure& c, std::ostream* out) { *out << c.name; }

const MoveFailure kFailures[] = {
    // sysfs lets nobody, not even root, make a file.
    {"NoFileMayBeMadeThere", [](const QString&, const QString&) { return QStringLiteral("/sys/vellicor-move.mov"); },
     Run::AsIs, EACCES},
    {"TheDiskFillsUpDuringTheCopy", [](const QString& other, const QString&) { return other + "/saved.mov"; },
     Run::OnAFullDisk, EFBIG},
    // The copy is made; putting it in the folder's place is what fails.
    {"TheTargetIsAFolder",
     [](const QString& other, const QString&) {
       const QString target = other + "/saved.mov";
       QDir().mkpath(target + "/inside");
       return target;
     },
     Run::AsIs, EISDIR},
    // The copy is in place; removing the original, in a folder the mover may not change, fails.
    {"TheOriginalCannotBeRemoved",
     [](const QString& other, const QString& source) {
       QFile::setPermissions(QFileInfo(source).path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                           QFileDevice::ReadOther | QFileDevice::ExeOther);
       if (::geteuid() == 0) ::chown(QFile::encodeName(other).constData(), UnprivilegedChild::kNobody, -1);
       return other + "/saved.mov";
     },
     Run::AsAnotherUser, EACCES},
};

class FileMoveFailure : public FileMoveAcross, public ::testing::WithParamInterface<MoveFailure> {
protected:
  // The temporary folder can be removed again.
  void TearDown() override {
    QFile::setPermissions(here.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // Runs the move as c asks; whether it succeeded, and why not in why.
  bool move(const MoveFailure& c, const QString& target, QString* why) {
    switch (c.run) {
      case Run::AsIs: return FileMove::MoveFile(source, target, why);
      case Run::OnAFullDisk: {
        FileSizeLimit full(1000);
        return FileMove::MoveFile(source, target, why);
      }
      case Run::AsAnotherUser: break;
    }
    // Root may change any folder: the move runs as a user who may not change the source's.
    if (::geteuid() != 0) return FileMove::MoveFile(source, target, why);
    return moveAsNobody(source, target, why);
  }
};

TEST_P(FileMoveFailure, GivesTheReasonOfTheFailedStepAndChangesNothing) {
  const MoveFailure& c = GetParam();
  ASSERT_NE(deviceOf("/sys"), deviceOf(here.path()));
  const QString target = c.arrange(other.path(), source);
  const QString targetFolder = QFileInfo(target).path();
  const QStringList before = entries(targetFolder);
  const QByteArray inTarget = QFileInfo(target).isDir() ? QByteArray() : FileBytes::Read(target);

  QString why;
  EXPECT_FALSE(move(c, target, &why));
  // The step's own reason, not the first rename's.
  EXPECT_TRUE(why.endsWith(errnoText(c.error))) << why.toStdString();
  EXPECT_FALSE(why.contains(errnoText(EXDEV))) << why.toStdString();
  EXPECT_EQ(FileBytes::Read(source), bytes);
  EXPECT_EQ(entries(targetFolder), before);
  if (QFileInfo(target).isDir())
    EXPECT_EQ(entries(target), QStringList{"inside"});
  else
    EXPECT_EQ(FileBytes::Read(target), inTarget);
}

INSTANTIATE_TEST_SUITE_P(Steps, FileMoveFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Things of the user's, or of others, at "<target>.part" beside the chosen name: an unfinished
// download, another user's file in a shared folder, a link, a folder. The copy onto the other disk
// is made under a name of its own, so each is left as it was and the movie arrives whole.
struct StandingBeside {
  const char* name;
  // Puts it at part, in the target's folder.
  void (*plant)(const QString& folder, const QString& part);
  // AsAnotherUser: the move is made by nobody, and what stands there is root's.
  Run run;
};
void PrintTo(const StandingBeside& c, std::ostream* out) { *out << c.name; }

const StandingBeside kBeside[] = {
    {"TheUsersUnfinishedDownload",
     [](const QString&, const QString& part) { ASSERT_TRUE(FileBytes::Write(part, "the first half of a download")); },
     Run::AsIs},
    {"AnotherUsersFileInAStickyFolder",
     [](const QString& folder, const QString& part) {
       ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
       ASSERT_TRUE(FileBytes::Write(part, "another user's file"));
     },
     Run::AsAnotherUser},
    {"ALinkToTheUsersFile",
     [](const QString& folder, const QString& part) {
       ASSERT_TRUE(FileBytes::Write(folder + "/notes.txt", "the user's notes"));
       ASSERT_TRUE(QFile::link(folder + "/notes.txt", part));
     },
     Run::AsIs},
    {"AFolder", [](const QString&, const QString& part) { ASSERT_TRUE(QDir().mkpath(part + "/inside")); }, Run::AsIs},
};

class FileMoveBeside : public FileMoveAcross, public ::testing::WithParamInterface<StandingBeside> {};

TEST_P(FileMoveBeside, WhatStandsBesideTheTargetIsLeftAsItWas) {
  const StandingBeside& c = GetParam();
  if (c.run == Run::AsAnotherUser && ::geteuid() != 0) GTEST_SKIP() << "only root can make another user's file";
  const QString target = other.filePath("m.mov");
  ASSERT_NO_FATAL_FAILURE(c.plant(other.path(), target + ".part"));
  const auto before = listing(other.path());
  ASSERT_EQ(before.count("m.mov.part"), 1u);

  QString why;
  bool moved = false;
  if (c.run == Run::AsAnotherUser) {
    ASSERT_TRUE(UnprivilegedChild::GiveTree(here.path(), UnprivilegedChild::kNobody));
    moved = moveAsNobody(source, target, &why);
  } else {
    moved = FileMove::MoveFile(source, target, &why);
  }
  ASSERT_TRUE(moved) << why.toStdString();
  EXPECT_TRUE(FileBytes::Read(target) == bytes) << "the movie did not arrive whole";
  EXPECT_FALSE(FileBytes::Exists(source));
  // Everything else in the folder as it was, and nothing of the move's left beside the movie.
  auto after = listing(other.path());
  EXPECT_EQ(after.erase("m.mov"), 1u);
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Things, FileMoveBeside, ::testing::ValuesIn(kBeside),
                         [](const auto& info) { return std::string(info.param.name); });

// The copy's name beside the target has a random part. A name that is taken is left alone and
// another drawn; when every one drawn is taken the move fails, says so, and changes nothing.
TEST_F(FileMoveAcross, ATakenNameForTheCopyIsLeftAndAnotherDrawn) {
  const QString target = other.filePath("saved.mov");
  // 123456789 is 21i3v9 in base 36.
  ASSERT_TRUE(FileBytes::Write(other.filePath("saved.mov.vellicor-new-21i3v9"), "the user's own"));
  const auto before = listing(other.path());
  {
    NewNameValues names({123456789});
    QString why;
    EXPECT_FALSE(FileMove::MoveFile(source, target, &why));
    EXPECT_TRUE(why.endsWith(errnoText(EEXIST))) << why.toStdString();
    EXPECT_TRUE(FileBytes::Read(source) == bytes) << "the original is not whole";
    EXPECT_EQ(listing(other.path()), before);
  }
  NewNameValues names({123456789, 987654321});
  QString why;
  ASSERT_TRUE(FileMove::MoveFile(source, target, &why)) << why.toStdString();
  EXPECT_TRUE(FileBytes::Read(target) == bytes) << "the movie did not arrive whole";
  EXPECT_FALSE(FileBytes::Exists(source));
  auto after = listing(other.path());
  EXPECT_EQ(after.erase("saved.mov"), 1u);
  EXPECT_EQ(after, before);
}

// A disk that loses the copy's writes and says so only when asked to sync them: the move fails
// with that reason, the original stays whole, and the older movie at the target is kept with no
// copy beside it. The same disk with syncs that work takes the movie whole, so the failure is the
// sync's.
struct DiskSync {
  const char* name;
  MemoryMount::Sync sync;
};
void PrintTo(const DiskSync& c, std::ostream* out) { *out << c.name; }

class FileMoveOntoMemoryDisk : public ::testing::TestWithParam<DiskSync> {};

TEST_P(FileMoveOntoMemoryDisk, AFailedSyncFailsTheMoveAndKeepsTheOriginal) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system takes root";
  if (!FileBytes::Exists(QStringLiteral("/dev/fuse"))) GTEST_SKIP() << "no FUSE device";
  const bool syncWorks = GetParam().sync == MemoryMount::Sync::Works;
  QTemporaryDir here;
  ASSERT_TRUE(here.isValid());
  const QByteArray bytes = movieBytes();
  const QString source = here.filePath("movie.mov");
  ASSERT_TRUE(FileBytes::Write(source, bytes));
  MemoryMount disk(GetParam().sync);
  ASSERT_TRUE(disk.IsMounted()) << disk.Error().toStdString();
  ASSERT_NE(deviceOf(disk.Path()), deviceOf(here.path()));
  const QString target = disk.Path() + "/saved.mov";
  ASSERT_TRUE(FileBytes::Write(target, "an older movie"));

  QString why;
  const bool moved = FileMove::MoveFile(source, target, &why);
  EXPECT_EQ(entries(disk.Path()), QStringList{"saved.mov"});
  if (syncWorks) {
    EXPECT_TRUE(moved) << why.toStdString();
    EXPECT_TRUE(FileBytes::Read(target) == bytes) << "the movie did not arrive whole";
    EXPECT_FALSE(FileBytes::Exists(source));
  } else {
    EXPECT_FALSE(moved);
    EXPECT_EQ(why.toStdString(), errnoText(EIO).toStdString());
    EXPECT_TRUE(FileBytes::Read(source) == bytes) << "the original is not whole";
    EXPECT_EQ(FileBytes::Read(target).toStdString(), "an older movie");
  }
}

INSTANTIATE_TEST_SUITE_P(Syncs, FileMoveOntoMemoryDisk,
                         ::testing::Values(DiskSync{"Works", MemoryMount::Sync::Works},
                                           DiskSync{"FailsWithIoError", MemoryMount::Sync::FailsWithIoError}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
