#include "platform/desktop/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Room for the socket's path in a Unix socket address, with its closing zero.
constexpr qsizetype kMaxSocketPath = qsizetype(sizeof(sockaddr_un::sun_path)) - 1;

// Where the lock and socket may go, in the order they are tried.
enum class LockPlace { RuntimeFolder, TemporaryFolder, SupportFolder };
}  // namespace

bool SingleInstance::IsPrivateFolder(const QString& path) {
  if (path.isEmpty()) return false;
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent) {
  const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  const QString base = QStringLiteral("vellicor-%1-%2").arg(QString::number(geteuid()), QString::fromLatin1(hash));
  // A folder others can write would let them hold the lock or stand in for the socket.
  for (const LockPlace place : {LockPlace::RuntimeFolder, LockPlace::TemporaryFolder, LockPlace::SupportFolder}) {
    QString folder;
    switch (place) {
      case LockPlace::RuntimeFolder: folder = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")); break;
      case LockPlace::TemporaryFolder:
        folder = QDir::tempPath() + QStringLiteral("/vellicor-") + QString::number(geteuid());
        break;
      case LockPlace::SupportFolder: folder = key; break;
    }
    if (!QDir::isAbsolutePath(folder)) continue;
    const QString socket = folder + "/" + base + ".sock";
    if (QFile::encodeName(socket).size() > kMaxSocketPath) continue;
    // Ours in the temporary folder is made only when it is to be used, private from the start.
    // Another user may have made it first: it is judged below like any other.
    if (place == LockPlace::TemporaryFolder) ::mkdir(QFile::encodeName(folder).constData(), 0700);
    if (!IsPrivateFolder(folder)) continue;
    folder_ = folder;
    serverName_ = socket;
    lockPath_ = folder + "/" + base + ".lock";
    break;
  }
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

bool SingleInstance::Claim() {
  if (folder_.isEmpty()) {
    qWarning("vellicor: no private folder for the single-instance lock; running without one");
    return true;
  }
  // Only a lock of this user's is obeyed; anything else in its place is removed.
  struct stat st {};
  const QByteArray lockName = QFile::encodeName(lockPath_);
  if (::lstat(lockName.constData(), &st) == 0 && (st.st_uid != geteuid() || !S_ISREG(st.st_mode)))
    ::unlink(lockName.constData());
  lock_ = std::make_unique<QLockFile>(lockPath_);
  lock_->setStaleLockTime(0);  // stale only when its process is gone, however long it ran
  if (lock_->tryLock(0)) {
    QLocalServer::removeServer(serverName_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(kMaxConnections);
    server_->listen(serverName_);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
  }
  lock_.reset();
  QLocalSocket socket;
  // The running instance may still be starting; give it a moment to listen.
  for (int attempt = 0; attempt < 50; ++attempt) {
    socket.connectToServer(serverName_);
    if (socket.waitForConnected(200)) break;

    ::usleep(100 * 1000);
  }
  if (socket.state() == QLocalSocket::ConnectedState) {
    socket.write("aevt rapp\n");
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
  }
  return false;
}

void SingleInstance::acceptConnections() {
  while (QLocalSocket* client = server_->nextPendingConnection()) {
    if (open_ >= kMaxConnections) {
      // A peer holding many connections must not use up the program's descriptors.
      client->abort();
      client->deleteLater();
      continue;
    }
    ++open_;
    connect(client, &QObject::destroyed, this, [this] { --open_; });
    serve(client);
  }
}

void SingleInstance::serve(QLocalSocket* client) {
  // The socket buffers no more than a request can hold, however much the peer sends.
  client->setReadBufferSize(kMaxRequestBytes);
  auto finish = [client] {
    client->abort();
    client->deleteLater();
  };
  connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
  QTimer::singleShot(kRequestTimeoutMs, client, finish);
  connect(client, &QLocalSocket::readyRead, this, [this, client, finish] {
    if (!client->canReadLine()) {
      if (client->bytesAvailable() >= kMaxRequestBytes) finish();
      return;
    }
    // Only the reopen request is understood; anything else from a peer is ignored.
    const QList<QByteArray> words = client->readLine(kMaxRequestBytes + 1).trimmed().split(' ');
    finish();
    if (words.size() == 2 && words[0] == "aevt" && words[1] == "rapp")
      emit ReopenRequested(QString::fromLatin1(words[0]), QString::fromLatin1(words[1]));
  });
}
