#include "platform/desktop/FileMove.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/MemoryMount.h"
#include "support/NewNameValues.h"
#include "support/UnprivilegedChild.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace FileMove {
void PrintTo(Outcome outcome, std::ostream* out) {
  switch (outcome) {
    case Outcome::Moved: *out << "Moved"; return;
    case Outcome::MovedOriginalLeft: *out << "MovedOriginalLeft"; return;
    case Outcome::Failed: *out << "Failed"; return;
  }
}
}  // namespace FileMove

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

using FileMove::Outcome;

// The move, run by the unprivileged user nobody in a child process (the caller is root); how it
// ended, and why in why.
Outcome moveAsNobody(const QString& source, const QString& target, QString* why) {
  int fds[2];
  if (::pipe(fds) != 0) return Outcome::Failed;
  const int result = UnprivilegedChild::Run([&] {
    ::close(fds[0]);
    QString reason;
    const Outcome moved = FileMove::MoveFile(source, target, &reason);
    const QByteArray text = reason.toUtf8();
    if (::write(fds[1], text.constData(), size_t(text.size())) != text.size()) return 10;
    return int(moved);
  });
  ::close(fds[1]);
  char buffer[1024];
  const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
  ::close(fds[0]);
  EXPECT_NE(result, UnprivilegedChild::kCouldNotDrop);
  const int outcomes[] = {int(Outcome::Moved), int(Outcome::MovedOriginalLeft), int(Outcome::Failed)};
  EXPECT_NE(std::find(std::begin(outcomes), std::end(outcomes), result), std::end(outcomes))
      << "the child ended with " << result;
  *why = QString::fromUtf8(buffer, n > 0 ? n : 0);
  return Outcome(result);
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
  ASSERT_EQ(FileMove::MoveFile(source, target, &why), Outcome::Moved) << why.toStdString();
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
};

class FileMoveFailure : public FileMoveAcross, public ::testing::WithParamInterface<MoveFailure> {
protected:
  // The temporary folder can be removed again.
  void TearDown() override {
    QFile::setPermissions(here.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // Runs the move as c asks; how it ended, and why in why.
  Outcome move(const MoveFailure& c, const QString& target, QString* why) {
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
  EXPECT_EQ(move(c, target, &why), Outcome::Failed);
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

// The copy has replaced the user's older file when removing the original fails: the move stands,
// with the new file at the target, nothing else in its folder changed, and the original left
// where it was, with the reason it could not be removed. Taking the copy away again would lose
// the new file and the one it replaced.
TEST(FileMoveOriginalLeft, TheTargetKeepsTheNewFileAndTheOriginalStays) {
  enum class Source { FolderTheMoverMayNotChange, DiskThatKeepsItsFiles };
  struct Case {
    const char* name;
    Source source;
    int error;
  };
  const Case cases[] = {
      {"a source folder the mover may not change", Source::FolderTheMoverMayNotChange, EACCES},
      {"a disk that refuses to remove its files", Source::DiskThatKeepsItsFiles, EPERM},
  };
  const QByteArray bytes = movieBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool onDisk = c.source == Source::DiskThatKeepsItsFiles;
    if (onDisk && (::geteuid() != 0 || !FileBytes::Exists(QStringLiteral("/dev/fuse")))) {
      std::cout << "mounting a file system takes root and FUSE; " << c.name << " left out\n";
      continue;
    }
    QTemporaryDir here;
    QTemporaryDir other(QStringLiteral("/dev/shm/vellicor-move-XXXXXX"));
    ASSERT_TRUE(here.isValid() && other.isValid());
    std::unique_ptr<MemoryMount> disk;
    QString sourceFolder = here.path();
    if (onDisk) {
      disk = std::make_unique<MemoryMount>(MemoryMount::Sync::Works);
      ASSERT_TRUE(disk->IsMounted()) << disk->Error().toStdString();
      sourceFolder = disk->Path();
    }
    const QString source = sourceFolder + "/movie.mov";
    ASSERT_TRUE(FileBytes::Write(source, bytes));
    const QString targetFolder = onDisk ? here.path() : other.path();
    ASSERT_NE(deviceOf(sourceFolder), deviceOf(targetFolder));
    const QString target = targetFolder + "/saved.mov";
    ASSERT_TRUE(FileBytes::Write(target, "the older movie the user agreed to replace"));
    ASSERT_TRUE(FileBytes::Write(targetFolder + "/notes.txt", "the user's notes"));
    auto before = listing(targetFolder);

    QString why;
    Outcome moved = Outcome::Failed;
    if (onDisk) {
      disk->SetUnlinkError(c.error);
      moved = FileMove::MoveFile(source, target, &why);
    } else {
      ASSERT_EQ(::chmod(QFile::encodeName(sourceFolder).constData(), 0555), 0);
      if (::geteuid() == 0) {
        // Root may change any folder: the move is made by nobody, who may write the target's folder.
        ASSERT_TRUE(UnprivilegedChild::GiveTree(targetFolder, UnprivilegedChild::kNobody));
        before = listing(targetFolder);
        moved = moveAsNobody(source, target, &why);
      } else {
        moved = FileMove::MoveFile(source, target, &why);
      }
      ::chmod(QFile::encodeName(sourceFolder).constData(), 0700);
    }
    EXPECT_EQ(moved, Outcome::MovedOriginalLeft) << why.toStdString();
    EXPECT_TRUE(why.endsWith(errnoText(c.error))) << why.toStdString();
    EXPECT_TRUE(FileBytes::Read(target) == bytes) << "the new file is not at the target";
    EXPECT_TRUE(FileBytes::Read(source) == bytes) << "the original is not where it was";
    // The older file was replaced, and nothing else: no copy left beside it.
    auto after = listing(targetFolder);
    EXPECT_EQ(after.count("saved.mov"), 1u);
    EXPECT_NE(after["saved.mov"], before["saved.mov"]);
    after.erase("saved.mov");
    before.erase("saved.mov");
    EXPECT_EQ(after, before);
    if (disk) disk->SetUnlinkError(0);
  }
}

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
  Outcome moved = Outcome::Failed;
  if (c.run == Run::AsAnotherUser) {
    ASSERT_TRUE(UnprivilegedChild::GiveTree(here.path(), UnprivilegedChild::kNobody));
    moved = moveAsNobody(source, target, &why);
  } else {
    moved = FileMove::MoveFile(source, target, &why);
  }
  ASSERT_EQ(moved, Outcome::Moved) << why.toStdString();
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
    EXPECT_EQ(FileMove::MoveFile(source, target, &why), Outcome::Failed);
    EXPECT_TRUE(why.endsWith(errnoText(EEXIST))) << why.toStdString();
    EXPECT_TRUE(FileBytes::Read(source) == bytes) << "the original is not whole";
    EXPECT_EQ(listing(other.path()), before);
  }
  NewNameValues names({123456789, 987654321});
  QString why;
  ASSERT_EQ(FileMove::MoveFile(source, target, &why), Outcome::Moved) << why.toStdString();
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
  const Outcome moved = FileMove::MoveFile(source, target, &why);
  EXPECT_EQ(entries(disk.Path()), QStringList{"saved.mov"});
  if (syncWorks) {
    EXPECT_EQ(moved, Outcome::Moved) << why.toStdString();
    EXPECT_TRUE(FileBytes::Read(target) == bytes) << "the movie did not arrive whole";
    EXPECT_FALSE(FileBytes::Exists(source));
  } else {
    EXPECT_EQ(moved, Outcome::Failed);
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
