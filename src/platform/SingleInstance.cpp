/*
 * Keeps one instance per key using a lock file and a local socket in the runtime folder, both
 * named from the user id and a hash of the key. Claim tries the lock without waiting. The holder
 * listens on the socket; any other process connects, sends one request line and returns false.
 * readMessage accepts clients and emits ReopenRequested for each well-formed line.
 */
#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {
QString runtimeFolder() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir;
}
}  // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent) {
  // Sixteen hex characters of the key's SHA-1 keep the name short for any key, and the uid keeps
  // users apart.
  const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  const QString base = QStringLiteral("vellicor-%1-%2").arg(QString::number(getuid()), QString::fromLatin1(hash));
  serverName_ = runtimeFolder() + "/" + base + ".sock";
  lockPath_ = runtimeFolder() + "/" + base + ".lock";
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

bool SingleInstance::Claim() {
  lock_ = std::make_unique<QLockFile>(lockPath_);
  lock_->setStaleLockTime(0);  // stale only when its process is gone, however long it ran
  if (lock_->tryLock(0)) {
    // Holding the lock means no other instance runs, so a socket file left behind by a crashed one
    // is removed, since otherwise listen would fail.
    QLocalServer::removeServer(serverName_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(serverName_);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::readMessage);
    return true;
  }
  lock_.reset();
  QLocalSocket socket;
  // The running instance may still be starting; give it a moment to listen.
  for (int attempt = 0; attempt < 50; ++attempt) {
    // There are up to 50 tries, each waiting 200 ms and then sleeping 100 ms, so at most about 15
    // seconds before giving up without sending.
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

void SingleInstance::readMessage() {
  while (QLocalSocket* client = server_->nextPendingConnection()) {
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QLocalSocket::readyRead, this, [this, client] {
      while (client->canReadLine()) {
        // Only the reopen request is understood; anything else from a peer is ignored.
        const QList<QByteArray> words = client->readLine(64).trimmed().split(' ');
        // readLine(64) takes at most 63 bytes, so a longer line arrives in pieces that fail this
        // check.
        if (words.size() == 2 && words[0] == "aevt" && words[1] == "rapp")
          emit ReopenRequested(QString::fromLatin1(words[0]), QString::fromLatin1(words[1]));
      }
    });
  }
}
