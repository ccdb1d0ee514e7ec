#include "platform/desktop/FileMove.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/UnprivilegedChild.h"

#include <cerrno>
#include <cstring>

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

// More than one read's worth, so the copy goes round its loop; every byte differs from its
// neighbours, so a lost or repeated block shows.
QByteArray movieBytes() {
  QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7 + i / 251) & 0xff);
  return bytes;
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
}  // namespace
