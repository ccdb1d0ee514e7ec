#include "platform/desktop/SingleInstance.h"
#include "support/UnprivilegedChild.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The runtime folder for the test: a private one unless the test says otherwise. The temporary
// folder is one of the test's own, so a fallback folder never lands in the shared /tmp.
class SingleInstanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = qgetenv("XDG_RUNTIME_DIR");
    savedTmp_ = qgetenv("TMPDIR");
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
  }
  void TearDown() override {
    qputenv("XDG_RUNTIME_DIR", saved_);
    if (savedTmp_.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", savedTmp_);
  }

  QTemporaryDir runtime;
  QTemporaryDir support;
  QTemporaryDir tmp;
  QByteArray saved_;
  QByteArray savedTmp_;
};

QByteArray bytesOf(const QString& path) {
  if (!QFileInfo(path).isFile()) return QByteArray();  // a FIFO would block the read
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// This machine's name as the C library gives it.
QByteArray thisHost() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return QByteArray(name);
}

// Everything in folder, hidden entries and sockets too.
QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// A lock file with these bytes, held as a running instance holds it when hold is set; closing
// the returned descriptor lets go.
int plantLock(const QString& path, const QByteArray& bytes, bool hold) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
  if (hold) {
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  }
  return fd;
}

std::unique_ptr<QLocalSocket> connectTo(const SingleInstance& instance) {
  auto socket = std::make_unique<QLocalSocket>();
  for (const QString& name : QDir(instance.Folder()).entryList({"*.sock"}, QDir::System))
    socket->connectToServer(instance.Folder() + "/" + name);
  return socket;
}
}  // namespace

TEST_F(SingleInstanceTest, OnlyPrivateFoldersAreUsed) {
  QTemporaryDir dir;
  const QString d = dir.path();
  QDir().mkpath(d + "/private");
  QDir().mkpath(d + "/shared");
  ::chmod(QFile::encodeName(d + "/private").constData(), 0700);
  ::chmod(QFile::encodeName(d + "/shared").constData(), 0777);
  ASSERT_TRUE(QFile::link(d + "/private", d + "/link"));
  EXPECT_TRUE(SingleInstance::IsPrivateFolder(d + "/private"));
  EXPECT_FALSE(SingleInstance::IsPrivateFolder(d + "/shared"));
  EXPECT_FALSE(SingleInstance::IsPrivateFolder(d + "/link"));
  EXPECT_FALSE(SingleInstance::IsPrivateFolder(d + "/missing"));
  if (::geteuid() == 0) {  // a folder of another user's, when the test may make one
    QDir().mkpath(d + "/theirs");
    ::chmod(QFile::encodeName(d + "/theirs").constData(), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(d + "/theirs").constData(), 65534, 65534), 0);
    EXPECT_FALSE(SingleInstance::IsPrivateFolder(d + "/theirs"));
  }

  // A runtime folder others can write is passed over.
  ::chmod(QFile::encodeName(runtime.path()).constData(), 0777);
  {
    SingleInstance shared(support.path());
    ASSERT_EQ(shared.Claim(), SingleInstance::Outcome::Running);
    EXPECT_NE(shared.Folder(), runtime.path());
    EXPECT_TRUE(SingleInstance::IsPrivateFolder(shared.Folder()));
  }
  // Without any runtime folder the socket still lives in a private one.
  qunsetenv("XDG_RUNTIME_DIR");
  SingleInstance unset(support.path());
  ASSERT_EQ(unset.Claim(), SingleInstance::Outcome::Running);
  EXPECT_TRUE(SingleInstance::IsPrivateFolder(unset.Folder()));
  EXPECT_FALSE(unset.Folder().isEmpty());
}

TEST_F(SingleInstanceTest, ALockOfAnotherUserIsNotObeyed) {
  // Unprivileged, no file can be given another owner (chown needs root, and hard links to other
  // users' files are refused), so this one case runs only as root.
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to plant a lock file owned by another user; left untested: that a live lock of "
                    "another user's is taken over (this user's locks and the folder checks are tested)";
  QString lockPath;
  QByteArray content;
  {
    // A real lock of a live process: its bytes, planted under another owner.
    auto holder = std::make_unique<SingleInstance>(support.path());
    ASSERT_EQ(holder->Claim(), SingleInstance::Outcome::Running);
    lockPath = holder->LockPath();
    QFile f(lockPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    content = f.readAll();
  }
  QFile f(lockPath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
  f.close();
  ASSERT_EQ(::chown(QFile::encodeName(lockPath).constData(), 65534, 65534), 0);
  SingleInstance instance(support.path());
  EXPECT_EQ(instance.Claim(), SingleInstance::Outcome::Running);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(lockPath).constData(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

TEST_F(SingleInstanceTest, FloodingPeersAreBounded) {
  SingleInstance instance(support.path());
  ASSERT_EQ(instance.Claim(), SingleInstance::Outcome::Running);
  QSignalSpy reopen(&instance, &SingleInstance::ReopenRequested);

  // Many connections held open: never more than the cap at once.
  std::vector<std::unique_ptr<QLocalSocket>> held;
  for (int i = 0; i < 200; ++i) held.push_back(connectTo(instance));
  int most = 0;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 500) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    most = std::max(most, instance.OpenConnections());
  }
  EXPECT_LE(most, SingleInstance::kMaxConnections);
  EXPECT_GT(most, 0);
  // Silent peers are closed after the time-out, and a request is then served.
  EXPECT_TRUE(QTest::qWaitFor([&] { return instance.OpenConnections() == 0; },
                              SingleInstance::kRequestTimeoutMs * 3));
  held.clear();

  // A peer sending without end is cut off after a short read.
  auto flood = connectTo(instance);
  ASSERT_TRUE(flood->waitForConnected(2000));
  const QByteArray block(1 << 20, 'x');
  qint64 sent = 0;
  EXPECT_TRUE(QTest::qWaitFor([&] {
    if (flood->state() != QLocalSocket::ConnectedState) return true;
    if (flood->bytesToWrite() < block.size()) sent += flood->write(block);
    flood->flush();
    return false;
  }, 10000));
  EXPECT_LT(sent, 64LL << 20);

  auto good = connectTo(instance);
  ASSERT_TRUE(good->waitForConnected(2000));
  good->write("aevt rapp\n");
  good->flush();
  ASSERT_TRUE(reopen.wait(3000));
  EXPECT_EQ(reopen.first().at(0).toString(), "aevt");
}

// Private means no one but the user may write the folder: a write bit for the group makes it as
// shared as one for everybody (a group holds other users). Such a runtime folder, or such a
// folder of ours in the temporary folder, does not get the socket.
TEST_F(SingleInstanceTest, FoldersTheGroupOrOthersMayWriteAreNotPrivate) {
  const struct {
    mode_t mode;
    bool isPrivate;
  } cases[] = {{0700, true},  {0750, true},  {0755, true},  {0720, false}, {0730, false}, {0770, false},
               {0775, false}, {0702, false}, {0777, false}, {01777, false}};
  QTemporaryDir tmp;
  const QByteArray savedTmp = qgetenv("TMPDIR");
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::number(c.mode, 8).toStdString());
    // As the runtime folder.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), c.mode), 0);
    EXPECT_EQ(SingleInstance::IsPrivateFolder(runtime.path()), c.isPrivate);
    {
      SingleInstance instance(support.path());
      ASSERT_EQ(instance.Claim(), SingleInstance::Outcome::Running);
      EXPECT_EQ(instance.Folder() == runtime.path(), c.isPrivate);
      const QStringList made = QDir(runtime.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
      if (c.isPrivate) EXPECT_EQ(made.size(), 1) << made.join(' ').toStdString();  // the socket
      else EXPECT_TRUE(made.isEmpty()) << made.join(' ').toStdString();
    }
    for (const QString& left : QDir(runtime.path()).entryList(QDir::Files | QDir::System | QDir::Hidden))
      QFile::remove(runtime.filePath(left));
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);

    // As our folder in the temporary folder, made by someone else before us, with no runtime folder.
    const QString ours = tmp.filePath(QStringLiteral("vellicor-%1").arg(::geteuid()));
    QDir().mkpath(ours);
    ASSERT_EQ(::chmod(QFile::encodeName(ours).constData(), c.mode), 0);
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qunsetenv("XDG_RUNTIME_DIR");
    {
      SingleInstance instance(support.path());
      ASSERT_EQ(instance.Claim(), SingleInstance::Outcome::Running);
      EXPECT_EQ(instance.Folder() == ours, c.isPrivate) << instance.Folder().toStdString();
      EXPECT_FALSE(instance.Folder().isEmpty());
      const QStringList made = QDir(ours).entryList(QDir::Files | QDir::System | QDir::Hidden);
      if (!c.isPrivate) {
        EXPECT_TRUE(made.isEmpty()) << made.join(' ').toStdString();
      }
    }
    if (savedTmp.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", savedTmp);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QDir(ours).removeRecursively();
  }
}

// The folder of ours in the temporary folder is made only when the lock goes there: a start with
// a usable runtime folder leaves the temporary folder as it was.
TEST_F(SingleInstanceTest, TheTemporaryFolderIsMadeOnlyWhenTheRuntimeFolderCannotBeUsed) {
  // Deep enough that a socket's name in it passes the 108 bytes of a Unix socket address.
  const QString deep = runtime.path() + "/" + QString(110, QLatin1Char('d'));
  ASSERT_TRUE(QDir().mkpath(deep));
  ::chmod(QFile::encodeName(deep).constData(), 0700);
  const struct {
    const char* what;
    QByteArray runtime;  // null: unset
    mode_t mode;
    bool fallback;
  } cases[] = {
      {"a private runtime folder", QFile::encodeName(runtime.path()), 0700, false},
      {"no runtime folder named", QByteArray(), 0700, true},
      {"an empty runtime folder name", QByteArray(""), 0700, true},
      {"a relative runtime folder name", QByteArray("run"), 0700, true},
      {"a runtime folder others may write", QFile::encodeName(runtime.path()), 0777, true},
      {"a runtime folder too deep for a socket", QFile::encodeName(deep), 0700, true},
  };
  const QString ours = tmp.filePath(QStringLiteral("vellicor-%1").arg(::geteuid()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), c.mode), 0);
    if (c.runtime.isNull()) qunsetenv("XDG_RUNTIME_DIR");
    else qputenv("XDG_RUNTIME_DIR", c.runtime);
    {
      SingleInstance instance(support.path());
      ASSERT_EQ(instance.Claim(), SingleInstance::Outcome::Running);
      struct stat st {};
      const bool made = ::lstat(QFile::encodeName(ours).constData(), &st) == 0;
      EXPECT_EQ(made, c.fallback);
      if (c.fallback) {
        ASSERT_TRUE(made);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(instance.Folder(), ours);
        // Used: the socket is there, and nothing in the runtime folder.
        EXPECT_EQ(QDir(ours).entryList({"*.sock"}, QDir::Files | QDir::System).size(), 1);
      } else {
        EXPECT_EQ(instance.Folder(), runtime.path());
        EXPECT_EQ(QDir(runtime.path()).entryList({"*.sock"}, QDir::Files | QDir::System).size(), 1);
      }
      const QStringList inTmp =
          QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
      EXPECT_EQ(inTmp, c.fallback ? QStringList{ours.section('/', -1)} : QStringList())
          << inTmp.join(' ').toStdString();
    }
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    for (const QString& left : QDir(runtime.path()).entryList({"*.lock", "*.sock"}, QDir::Files | QDir::System))
      QFile::remove(runtime.filePath(left));
    QDir(ours).removeRecursively();
  }
}

// The lock is a private file in the support folder naming the holder, its host and its socket;
// a clean end removes it and the socket.
TEST_F(SingleInstanceTest, TheLockInTheSupportFolderNamesItsHolderAndSocket) {
  QString lock, socket;
  {
    SingleInstance instance(support.path());
    ASSERT_EQ(instance.Claim(), SingleInstance::Outcome::Running);
    lock = support.filePath(".vellicor.lock");
    EXPECT_EQ(instance.LockPath(), lock);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, mode_t(0600));
    const QStringList sockets = QDir(runtime.path()).entryList(QDir::System);
    ASSERT_EQ(sockets.size(), 1);
    socket = runtime.filePath(sockets.first());
    ASSERT_EQ(::lstat(QFile::encodeName(socket).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(bytesOf(lock), QByteArray::number(::getpid()) + "\nVellicor\n" + thisHost() + "\n" +
                                 QFile::encodeName(socket) + "\n");
  }
  EXPECT_FALSE(QFileInfo::exists(lock));
  EXPECT_FALSE(QFileInfo::exists(socket));
  SingleInstance next(support.path());
  EXPECT_EQ(next.Claim(), SingleInstance::Outcome::Running);
}

// A later launch finds the running instance through the lock, whatever its own runtime and
// temporary folders, and makes nothing in them.
TEST_F(SingleInstanceTest, ALaterLaunchReachesTheRunningOneWhateverItsEnvironment) {
  SingleInstance first(support.path());
  ASSERT_EQ(first.Claim(), SingleInstance::Outcome::Running);
  QSignalSpy reopen(&first, &SingleInstance::ReopenRequested);
  // Beside the test's runtime folder, not in its temporary folder, which must stay empty.
  QTemporaryDir other(QFileInfo(runtime.path()).path() + "/vellicor-other-XXXXXX");
  const QString otherRuntime = other.filePath("run");
  const QString otherTmp = other.filePath("tmp");
  const QString deep = other.filePath(QString(110, QLatin1Char('d')));
  for (const QString& folder : {otherRuntime, otherTmp, deep}) {
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
  }
  const struct {
    const char* what;
    QString runtime;  // null: unset
    QString tmp;
  } cases[] = {
      {"no runtime folder", QString(), tmp.path()},
      {"another private runtime folder", otherRuntime, tmp.path()},
      {"no runtime folder and another temporary folder", QString(), otherTmp},
      {"a runtime folder too deep for a socket", deep, otherTmp},
  };
  const QByteArray lockBytes = bytesOf(first.LockPath());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.runtime.isNull()) qunsetenv("XDG_RUNTIME_DIR");
    else qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime));
    qputenv("TMPDIR", QFile::encodeName(c.tmp));
    reopen.clear();
    {
      SingleInstance later(support.path());
      EXPECT_EQ(later.Claim(), SingleInstance::Outcome::HandedOver);
      EXPECT_TRUE(later.Refusal().isEmpty());
    }
    EXPECT_TRUE(reopen.count() > 0 || reopen.wait(3000));
    EXPECT_EQ(bytesOf(first.LockPath()), lockBytes);
    for (const QString& folder : {otherRuntime, otherTmp, deep, tmp.path()})
      EXPECT_EQ(entriesOf(folder), QStringList()) << folder.toStdString();
  }
}

// A lock held by an instance that cannot be reached: the launch says whose it is, fails, and
// leaves the lock and the support folder as they were. One held here waits a little for the
// instance to listen; one another host recorded is never waited for, held or not.
TEST_F(SingleInstanceTest, ALaunchThatCannotReachTheRunningOneSaysSoAndChangesNothing) {
  const QString lock = support.filePath(".vellicor.lock");
  const QByteArray here = thisHost();
  const struct {
    const char* what;
    QByteArray bytes;
    bool held;
    QStringList named;  // in the refusal
    int withinMs;
  } cases[] = {
      {"held here, its socket gone", "4321\nVellicor\n" + here + "\n" + QFile::encodeName(runtime.filePath("gone.sock")) + "\n",
       true, {"4321", QString::fromUtf8(here)}, SingleInstance::kPeerWaitMs + 2000},
      {"held here, recorded without a socket", "4321\nVellicor\n" + here + "\n\n", true, {"4321"}, 1000},
      {"held here, no record", QByteArray(), true, {lock}, SingleInstance::kPeerWaitMs + 2000},
      {"recorded by another host", "4242\nVellicor\nelsewhere.example\n/run/user/1000/v.sock\n", false,
       {"4242", "elsewhere.example"}, 1000},
      {"held by another host", "4242\nVellicor\nelsewhere.example\n/run/user/1000/v.sock\n", true,
       {"4242", "elsewhere.example"}, 1000},
  };
  QFile marker(support.filePath("pidfile"));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.write("1\n");
  marker.close();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = plantLock(lock, c.bytes, c.held);
    const QStringList before = entriesOf(support.path());
    QElapsedTimer took;
    took.start();
    SingleInstance later(support.path());
    EXPECT_EQ(later.Claim(), SingleInstance::Outcome::Unreachable);
    EXPECT_LT(took.elapsed(), c.withinMs);
    for (const QString& name : c.named) EXPECT_TRUE(later.Refusal().contains(name)) << later.Refusal().toStdString();
    EXPECT_EQ(bytesOf(lock), c.bytes);
    EXPECT_EQ(entriesOf(support.path()), before);
    EXPECT_EQ(entriesOf(runtime.path()), QStringList());
    ::close(fd);
  }
}

// A lock no process holds, left by a run that was killed, is taken over.
TEST_F(SingleInstanceTest, ALockLeftByAKilledRunIsTakenOver) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const QString lock = support.filePath(".vellicor.lock");
  ::close(plantLock(lock, QByteArray::number(child) + "\nVellicor\n" + thisHost() + "\n" +
                              QFile::encodeName(runtime.filePath("old.sock")) + "\n",
                    false));
  SingleInstance instance(support.path());
  EXPECT_EQ(instance.Claim(), SingleInstance::Outcome::Running);
  EXPECT_TRUE(bytesOf(lock).startsWith(QByteArray::number(::getpid()) + "\n"));
}

// Whatever stands at the lock's name is not written through: a link is replaced, and the file
// it leads to keeps its bytes.
TEST_F(SingleInstanceTest, WhatStandsAtTheLocksNameIsNotWrittenThrough) {
  const QString lock = support.filePath(".vellicor.lock");
  const QString target = support.filePath("target");
  enum class Planted { SymbolicLink, HardLink, DanglingLink, Fifo };
  const struct {
    Planted planted;
    const char* what;
  } cases[] = {{Planted::SymbolicLink, "a link to a file"},
               {Planted::HardLink, "a second name for a file"},
               {Planted::DanglingLink, "a link to nothing"},
               {Planted::Fifo, "a FIFO"}};
  for (const auto& [planted, what] : cases) {
    SCOPED_TRACE(what);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me\n");
    f.close();
    const QByteArray l = QFile::encodeName(lock), t = QFile::encodeName(target);
    switch (planted) {
      case Planted::SymbolicLink: ASSERT_EQ(::symlink(t.constData(), l.constData()), 0); break;
      case Planted::HardLink: ASSERT_EQ(::link(t.constData(), l.constData()), 0); break;
      case Planted::DanglingLink: ASSERT_EQ(::symlink((t + "-missing").constData(), l.constData()), 0); break;
      case Planted::Fifo: ASSERT_EQ(::mkfifo(l.constData(), 0600), 0); break;
    }
    {
      SingleInstance instance(support.path());
      EXPECT_EQ(instance.Claim(), SingleInstance::Outcome::Running);
      struct stat st {};
      ASSERT_EQ(::lstat(l.constData(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_nlink, nlink_t(1));
      EXPECT_TRUE(bytesOf(lock).startsWith(QByteArray::number(::getpid()) + "\n"));
    }
    EXPECT_EQ(bytesOf(target), "keep me\n");
    EXPECT_FALSE(QFileInfo::exists(target + "-missing"));
    QFile::remove(target);
    QFile::remove(lock);
  }
}

// A folder at the lock's name cannot be removed, so the lock cannot be taken: every launch then
// starts nothing and says why, rather than all of them running on the same files unlocked.
TEST_F(SingleInstanceTest, ALockThatCannotBeTakenStartsNothing) {
  const QString lock = support.filePath(".vellicor.lock");
  ASSERT_TRUE(QDir().mkpath(lock + "/inside"));
  for (int launch = 0; launch < 2; ++launch) {
    SCOPED_TRACE(launch);
    SingleInstance instance(support.path());
    EXPECT_EQ(instance.Claim(), SingleInstance::Outcome::Unreachable);
    EXPECT_TRUE(instance.Refusal().contains(lock)) << instance.Refusal().toStdString();
    EXPECT_TRUE(instance.Refusal().contains("Is a directory")) << instance.Refusal().toStdString();
    EXPECT_TRUE(instance.Folder().isEmpty());
  }
  EXPECT_TRUE(QFileInfo(lock + "/inside").isDir());
}

// Every case of the lock, launched as a user the file system holds to its permission bits (root
// ignores them): what the launch comes to, what its refusal says, and that it makes nothing. The
// advice to remove what stands at the lock's name comes only where something stands there.
namespace {
enum class Setup {
  Nothing,              // the support folder as a first start finds it
  StaleLock,            // a lock left by a killed run
  CopyRuns,             // a copy runs and holds the lock
  FolderMissingParentReadOnly,
  FolderReadOnly,
  FolderReadOnlyStaleLock,
  FolderReadOnlyCopyRuns,  // made read-only after the copy took the lock
  FolderAtLockName,
  LinkAtLockNameFolderReadOnly,  // a link that cannot be removed
};
enum class LockAfter { Gone, AsPlanted, NamesTheLaunch };

struct LockCase {
  const char* what;
  Setup setup;
  SingleInstance::Outcome outcome;
  const char* reason;  // the system's words in the refusal; none when it is not refused
  bool notWritable;    // the refusal says the support folder cannot be written, naming it
  bool advice;         // the refusal says to remove what stands at the lock's name
  LockAfter lockAfter;
};

const LockCase kLockCases[] = {
    {"a first start", Setup::Nothing, SingleInstance::Outcome::Running, nullptr, false, false, LockAfter::Gone},
    {"a stale lock", Setup::StaleLock, SingleInstance::Outcome::Running, nullptr, false, false, LockAfter::Gone},
    {"a copy runs", Setup::CopyRuns, SingleInstance::Outcome::HandedOver, nullptr, false, false, LockAfter::Gone},
    {"no support folder, its parent read-only", Setup::FolderMissingParentReadOnly,
     SingleInstance::Outcome::NoFolder, nullptr, false, false, LockAfter::Gone},
    {"a read-only support folder", Setup::FolderReadOnly, SingleInstance::Outcome::Unreachable, "Permission denied",
     true, false, LockAfter::Gone},
    {"a read-only support folder with a stale lock", Setup::FolderReadOnlyStaleLock,
     SingleInstance::Outcome::Running, nullptr, false, false, LockAfter::NamesTheLaunch},
    {"a read-only support folder while a copy runs", Setup::FolderReadOnlyCopyRuns,
     SingleInstance::Outcome::HandedOver, nullptr, false, false, LockAfter::NamesTheLaunch},
    {"a folder at the lock's name", Setup::FolderAtLockName, SingleInstance::Outcome::Unreachable, "Is a directory",
     false, true, LockAfter::AsPlanted},
    {"a link at the lock's name in a read-only support folder", Setup::LinkAtLockNameFolderReadOnly,
     SingleInstance::Outcome::Unreachable, "Too many levels of symbolic links", false, true, LockAfter::AsPlanted},
};
}  // namespace

TEST_F(SingleInstanceTest, EachLockCaseAsAnOrdinaryUser) {
  for (const LockCase& c : kLockCases) {
    SCOPED_TRACE(c.what);
    // Beside the runtime folder: the test's temporary folder is not open to another user.
    QTemporaryDir home(QFileInfo(runtime.path()).path() + "/vellicor-user-XXXXXX");
    const QString data = home.filePath("data"), folder = data + "/Vellicor", run = home.filePath("run");
    const QString lock = folder + "/.vellicor.lock", target = folder + "/target";
    ASSERT_TRUE(QDir().mkpath(run));
    if (c.setup != Setup::FolderMissingParentReadOnly) ASSERT_TRUE(QDir().mkpath(folder));
    else ASSERT_TRUE(QDir().mkpath(data));
    switch (c.setup) {
      case Setup::StaleLock:
      case Setup::FolderReadOnlyStaleLock:
        ::close(plantLock(lock, "4321\nVellicor\n" + thisHost() + "\n" + QFile::encodeName(run + "/old.sock") + "\n",
                          false));
        break;
      case Setup::FolderAtLockName: ASSERT_TRUE(QDir().mkpath(lock + "/inside")); break;
      case Setup::LinkAtLockNameFolderReadOnly:
        ASSERT_TRUE(QFile::link(target, lock));
        ::close(plantLock(target, "keep me\n", false));
        break;
      default: break;
    }
    if (::geteuid() == 0) {
      ASSERT_TRUE(UnprivilegedChild::GiveTree(home.path(), UnprivilegedChild::kNobody));
    }
    for (const QString& f : {home.path(), data, folder, run}) ::chmod(QFile::encodeName(f).constData(), 0700);
    switch (c.setup) {
      case Setup::FolderMissingParentReadOnly: ::chmod(QFile::encodeName(data).constData(), 0500); break;
      case Setup::FolderReadOnly:
      case Setup::FolderReadOnlyStaleLock:
      case Setup::LinkAtLockNameFolderReadOnly: ::chmod(QFile::encodeName(folder).constData(), 0500); break;
      default: break;
    }
    const QStringList dataBefore = entriesOf(data), before = entriesOf(folder);

    // The launch tells its pid, then its refusal.
    QByteArray told;
    const int result = UnprivilegedChild::RunAsOrdinaryUser(
        [&](int out) {
          qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
          qputenv("TMPDIR", QFile::encodeName(run));
          std::unique_ptr<SingleInstance> copy;
          if (c.setup == Setup::CopyRuns || c.setup == Setup::FolderReadOnlyCopyRuns) {
            copy = std::make_unique<SingleInstance>(folder);
            if (copy->Claim() != SingleInstance::Outcome::Running) return 90;
            if (c.setup == Setup::FolderReadOnlyCopyRuns) ::chmod(QFile::encodeName(folder).constData(), 0500);
          }
          const QByteArray said = QByteArray::number(::getpid()) + "\n";
          SingleInstance launch(folder);
          const SingleInstance::Outcome outcome = launch.Claim();
          const QByteArray text = said + launch.Refusal().toUtf8();
          if (::write(out, text.constData(), size_t(text.size())) != text.size()) return 91;
          return int(outcome);
        },
        &told);
    ASSERT_TRUE(result >= 0 && result < 90) << "the child ended with " << result;
    EXPECT_EQ(SingleInstance::Outcome(result), c.outcome);
    const QByteArray pid = told.left(told.indexOf('\n'));
    const QString refusal = QString::fromUtf8(told.mid(told.indexOf('\n') + 1));
    if (c.reason) {
      EXPECT_TRUE(refusal.contains(QStringLiteral("(%1)").arg(c.reason))) << refusal.toStdString();
    } else {
      EXPECT_EQ(refusal, QString());
    }
    EXPECT_EQ(refusal.contains(QStringLiteral("The support folder \"%1\" cannot be written").arg(folder)),
              c.notWritable)
        << refusal.toStdString();
    EXPECT_EQ(refusal.contains("Remove what stands at that name"), c.advice) << refusal.toStdString();
    if (c.advice) {
      EXPECT_TRUE(refusal.contains(lock)) << refusal.toStdString();
    }

    // Nothing made (the socket went to the runtime folder), and the lock as the case leaves it.
    EXPECT_EQ(entriesOf(data), dataBefore);
    const QString lockName = QStringLiteral(".vellicor.lock");
    QStringList after = entriesOf(folder), expected = before;
    if (c.lockAfter != LockAfter::AsPlanted) {
      EXPECT_EQ(after.removeAll(lockName), c.lockAfter == LockAfter::NamesTheLaunch ? 1 : 0);
      expected.removeAll(lockName);
    }
    EXPECT_EQ(after, expected);
    if (c.lockAfter == LockAfter::NamesTheLaunch) {
      EXPECT_TRUE(bytesOf(lock).startsWith(pid + "\nVellicor\n")) << bytesOf(lock).constData();
    }
    if (c.lockAfter == LockAfter::AsPlanted) {
      EXPECT_TRUE(QFileInfo(lock).isSymLink() || QFileInfo(lock + "/inside").isDir());
    }
    if (c.setup == Setup::LinkAtLockNameFolderReadOnly) {
      EXPECT_EQ(bytesOf(target), "keep me\n");
    }
    for (const QString& f : {data, folder}) ::chmod(QFile::encodeName(f).constData(), 0700);
  }
}

// With no place for the socket the program still runs, but no later launch can reach it: the
// warning names every place tried and why it would not do.
TEST_F(SingleInstanceTest, NoPlaceForTheSocketIsToldWithEachPlaceAndWhy) {
  const QString ours = tmp.filePath(QStringLiteral("vellicor-%1").arg(::geteuid()));
  ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0777), 0);
  {
    QFile file(ours);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ASSERT_EQ(::chmod(QFile::encodeName(support.path()).constData(), 0770), 0);
  ::testing::internal::CaptureStderr();
  {
    SingleInstance instance(support.path());
    EXPECT_EQ(instance.Claim(), SingleInstance::Outcome::Running);
    EXPECT_EQ(instance.Folder(), QString());
  }
  const QString said = QString::fromLocal8Bit(::testing::internal::GetCapturedStderr());
  const QString notPrivate = QStringLiteral("(not a folder of this user's that only this user can write)");
  // One line on standard error, the program's own.
  EXPECT_EQ(said.toStdString(),
            QStringLiteral("vellicor: no private folder for the single-instance socket, so a later launch cannot reach "
                           "this one: \"%1\" %4; \"%2\" %4; \"%3\" %4\n")
                .arg(runtime.path(), ours, support.path(), notPrivate)
                .toStdString());
  // The file at our name in the temporary folder is left as it was.
  EXPECT_TRUE(QFileInfo(ours).isFile());
  ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
  ::chmod(QFile::encodeName(support.path()).constData(), 0700);
}
