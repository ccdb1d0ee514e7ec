/*
 * Checks that FileManager::ShowItem asks a file manager on the session bus to show a file, and
 * that without one both it and OpenFile fall back to an opener. Each test gets its own
 * dbus-daemon. SetUp points FileManager at that daemon's address and swaps the opener for a lambda
 * that records URLs instead of launching anything. TearDown resets both, so later tests see the
 * defaults. The first test exports a fake FileManager1 object on a second connection; the second
 * leaves the bus empty.
 */
#include "platform/desktop/FileManager.h"

#include <QDBusConnection>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {
// Stands in for a file manager on the bus, answering from its own thread.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
  QStringList shown() {
    QMutexLocker lock(&mutex_);
    return shown_;
  }
public slots:
  // Runs on the fake's thread while the test thread reads shown(), so both go through the same
  // mutex.
  void ShowItems(const QStringList& uris, const QString& startupId) {
    QMutexLocker lock(&mutex_);
    shown_ << uris;
  }

private:
  QMutex mutex_;
  QStringList shown_;
};

// A private session bus for one test.
class PrivateBus {
public:
  PrivateBus() {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) return;
    process_.start(daemon, {"--session", "--nofork", "--print-address"});
    while (process_.state() != QProcess::NotRunning && !process_.canReadLine()) process_.waitForReadyRead(5000);
    address = QString::fromUtf8(process_.readLine()).trimmed();
  }
  ~PrivateBus() {
    process_.kill();
    process_.waitForFinished();
  }
  QString address;

private:
  QProcess process_;
};

class FileManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (bus.address.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
    FileManager::SetBusAddress(bus.address);
    FileManager::SetOpener([this](const QUrl& url) {
      opened << url;
      return true;
    });
    QFile f(dir.filePath("shot 1.png"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    file = f.fileName();
  }
  void TearDown() override {
    FileManager::SetBusAddress({});
    FileManager::SetOpener({});
  }
  PrivateBus bus;
  QTemporaryDir dir;
  QString file;
  QList<QUrl> opened;
};

TEST_F(FileManagerTest, ShowItemAsksTheFileManagerOnTheBus) {
  QThread thread;
  thread.start();
  FakeFileManager fake;
  // The test thread blocks in ShowItem, so the slot has to be answered from a thread with a
  // running event loop.
  fake.moveToThread(&thread);
  QDBusConnection server = QDBusConnection::connectToBus(bus.address, "fake-file-manager");
  ASSERT_TRUE(server.registerService("org.freedesktop.FileManager1"));
  ASSERT_TRUE(server.registerObject("/org/freedesktop/FileManager1", &fake, QDBusConnection::ExportAllSlots));

  EXPECT_TRUE(FileManager::ShowItem(file));
  // Percent-encoded, as the interface takes URIs: the blank in "shot 1.png" travels as %20.
  ASSERT_FALSE(dir.path().contains(' '));
  EXPECT_EQ(fake.shown(), QStringList{QStringLiteral("file://") + dir.path() + QStringLiteral("/shot%201.png")});
  EXPECT_TRUE(opened.isEmpty());

  server.unregisterObject("/org/freedesktop/FileManager1");
  QDBusConnection::disconnectFromBus("fake-file-manager");
  thread.quit();
  thread.wait();
}

TEST_F(FileManagerTest, WithoutAFileManagerTheFolderIsOpened) {
  EXPECT_TRUE(FileManager::ShowItem(file));
  EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
  opened.clear();
  EXPECT_TRUE(FileManager::OpenFile(file));
  EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(file)});
}
}  // namespace

#include "FileManagerTest.moc"
