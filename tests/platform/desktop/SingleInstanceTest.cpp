#include "platform/desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The runtime folder for the test: a private one unless the test says otherwise.
class SingleInstanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = qgetenv("XDG_RUNTIME_DIR");
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  }
  void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved_); }

  QTemporaryDir runtime;
  QTemporaryDir support;
  QByteArray saved_;
};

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
  SingleInstance shared(support.path());
  EXPECT_NE(shared.Folder(), runtime.path());
  EXPECT_TRUE(SingleInstance::IsPrivateFolder(shared.Folder()));
  // Without any runtime folder the lock still lives in a private one.
  qunsetenv("XDG_RUNTIME_DIR");
  SingleInstance unset(support.path());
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
    ASSERT_TRUE(holder->Claim());
    const QStringList locks = QDir(holder->Folder()).entryList({"*.lock"}, QDir::Files);
    ASSERT_EQ(locks.size(), 1);
    lockPath = holder->Folder() + "/" + locks.first();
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
  EXPECT_TRUE(instance.Claim());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(lockPath).constData(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

TEST_F(SingleInstanceTest, FloodingPeersAreBounded) {
  SingleInstance instance(support.path());
  ASSERT_TRUE(instance.Claim());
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
// folder of ours in the temporary folder, gets neither the lock nor the socket.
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
      EXPECT_EQ(instance.Folder() == runtime.path(), c.isPrivate);
      ASSERT_TRUE(instance.Claim());
      const QStringList made = QDir(runtime.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
      if (c.isPrivate) EXPECT_EQ(made.size(), 2) << made.join(' ').toStdString();  // the lock and the socket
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
      EXPECT_EQ(instance.Folder() == ours, c.isPrivate) << instance.Folder().toStdString();
      EXPECT_FALSE(instance.Folder().isEmpty());
      ASSERT_TRUE(instance.Claim());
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
