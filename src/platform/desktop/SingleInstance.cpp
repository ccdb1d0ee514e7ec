#include "platform/desktop/SingleInstance.h"

#include "platform/desktop/Descriptor.h"
#include "platform/StandardError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Room for the socket's path in a Unix socket address, with its closing zero.
constexpr qsizetype kMaxSocketPath = qsizetype(sizeof(sockaddr_un::sun_path)) - 1;
// A lock file is a few short lines; anything longer is not one of ours.
constexpr qsizetype kMaxLockBytes = 4096;
// The lock's second line, after the holder's pid.
const QByteArray kAppName("Vellicor");

// Where the socket may go, in the order they are tried.
enum class SocketPlace { RuntimeFolder, TemporaryFolder, SupportFolder };

QByteArray hostName() { return QSysInfo::machineHostName().toUtf8(); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
}  // namespace

bool SingleInstance::IsPrivateFolder(const QString& path) {
  if (path.isEmpty()) return false;
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The lock belongs to the data it guards, so every launch finds it, whatever its environment.
SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent), key_(key), lockPath_(key + QLatin1Char('/') + QLatin1String(kLockName)) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  if (lockFd_ < 0) return;
  // Removed while still locked, and only when the name is still ours: a launch that opened it
  // meanwhile sees it gone once it gets the lock, and tries again.
  const QByteArray name = QFile::encodeName(lockPath_);
  struct stat mine {}, there {};
  if (::fstat(lockFd_, &mine) == 0 && ::lstat(name.constData(), &there) == 0 && sameFile(mine, there))
    ::unlink(name.constData());
  ::close(lockFd_);
}

SingleInstance::Holder SingleInstance::readHolder(int fd) {
  Holder holder;
  QByteArray text(kMaxLockBytes + 1, Qt::Uninitialized);
  const ssize_t got = ::pread(fd, text.data(), size_t(text.size()), 0);
  if (got <= 0 || got > kMaxLockBytes) return holder;
  text.truncate(got);
  if (!text.endsWith('\n')) return holder;
  const QList<QByteArray> lines = text.split('\n');
  if (lines.size() != 5 || lines[1] != kAppName) return holder;
  bool ok = false;
  holder.pid = lines[0].toLongLong(&ok);
  if (!ok || holder.pid <= 0) return holder;
  holder.host = lines[2];
  holder.socket = lines[3];
  holder.complete = true;
  return holder;
}

SingleInstance::LockState SingleInstance::takeLock(Holder& holder) {
  const QByteArray name = QFile::encodeName(lockPath_);
  // A few rounds: each lost only to an instance removing its lock as it quits.
  for (int round = 0; round < 5; ++round) {
    // Only a lock file of this user's is obeyed; anything else at its name is removed. A second
    // name for a file would get the lock's lines written into that file.
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 &&
        (st.st_uid != geteuid() || !S_ISREG(st.st_mode) || st.st_nlink != 1))
      ::unlink(name.constData());
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
      lockError_ = errno;
      // With nothing at the name, the folder itself refuses the new file.
      return ::lstat(name.constData(), &st) != 0 && errno == ENOENT ? LockState::Unwritable : LockState::Blocked;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
      ::close(fd);
      continue;
    }
    // The kernel lets go of it when its process ends, however it ends: a lock no process holds
    // is one a killed run left, and is taken over.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      lockError_ = errno;
      const bool held = lockError_ == EWOULDBLOCK;
      if (held) holder = readHolder(fd);
      ::close(fd);
      if (held) return LockState::Held;
      return lockError_ == ENOLCK || lockError_ == EOPNOTSUPP ? LockState::Unsupported : LockState::Blocked;
    }
    struct stat now {};
    if (::lstat(name.constData(), &now) != 0 || !sameFile(st, now)) {
      ::close(fd);
      continue;
    }
    holder = readHolder(fd);
    // A lock another host recorded (the same home on a network disk, where locks may not reach
    // across) is that host's to give up: its process cannot be seen from here.
    if (holder.complete && holder.host != hostName()) {
      ::close(fd);
      return LockState::Held;
    }
    lockFd_ = fd;
    return LockState::Taken;
  }
  // The name kept changing under every round.
  lockError_ = EAGAIN;
  return LockState::Blocked;
}

QString SingleInstance::chooseSocketFolder(QStringList* refused) const {
  const QByteArray hash = QCryptographicHash::hash(key_.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  const QString base = QStringLiteral("vellicor-%1-%2").arg(QString::number(geteuid()), QString::fromLatin1(hash));
  // A folder others can write would let them stand in for the socket.
  for (const SocketPlace place : {SocketPlace::RuntimeFolder, SocketPlace::TemporaryFolder, SocketPlace::SupportFolder}) {
    QString folder;
    switch (place) {
      case SocketPlace::RuntimeFolder: folder = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")); break;
      case SocketPlace::TemporaryFolder:
        folder = QDir::tempPath() + QStringLiteral("/vellicor-") + QString::number(geteuid());
        break;
      case SocketPlace::SupportFolder: folder = key_; break;
    }
    if (!QDir::isAbsolutePath(folder) || folder.contains(QLatin1Char('\n'))) {
      if (place == SocketPlace::RuntimeFolder) *refused << QStringLiteral("XDG_RUNTIME_DIR names no folder");
      else *refused << QStringLiteral("\"%1\" is no absolute name").arg(folder);
      continue;
    }
    const QString socket = folder + "/" + base + ".sock";
    if (QFile::encodeName(socket).size() > kMaxSocketPath) {
      *refused << QStringLiteral("\"%1\" (too long a name for a socket in it)").arg(folder);
      continue;
    }
    // Ours in the temporary folder is made only when it is to be used, private from the start.
    // Another user may have made it first: it is judged below like any other.
    if (place == SocketPlace::TemporaryFolder) ::mkdir(QFile::encodeName(folder).constData(), 0700);
    if (!IsPrivateFolder(folder)) {
      struct stat st {};
      if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        *refused << QStringLiteral("\"%1\" (%2)").arg(folder, Descriptor::ErrorText(errno));
      else
        *refused << QStringLiteral("\"%1\" (not a folder of this user's that only this user can write)").arg(folder);
      continue;
    }
    return socket;
  }
  return QString();
}

void SingleInstance::listen() {
  QStringList refused;
  const QString socket = chooseSocketFolder(&refused);
  if (socket.isEmpty()) {
    StandardError::Tell(
        QStringLiteral("no private folder for the single-instance socket, so a later launch cannot reach this one: ") +
        refused.join(QStringLiteral("; ")));
  } else {
    folder_ = QFileInfo(socket).path();
    QLocalServer::removeServer(socket);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(kMaxConnections);
    if (server_->listen(socket)) serverName_ = socket;
    else StandardError::Tell(QStringLiteral("cannot listen at %1: %2").arg(socket, server_->errorString()));
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
  }
  // Written once the socket listens, so a later launch that reads a whole record can use it.
  const QByteArray record = QByteArray::number(qint64(::getpid())) + '\n' + kAppName + '\n' + hostName() + '\n' +
                            QFile::encodeName(serverName_) + '\n';
  errno = 0;
  if (::ftruncate(lockFd_, 0) != 0 || ::pwrite(lockFd_, record.constData(), size_t(record.size()), 0) != record.size()) {
    // A short write says nothing itself; the disk was full.
    const int error = errno != 0 ? errno : ENOSPC;
    StandardError::Tell(QStringLiteral("cannot write the single-instance lock \"%1\" (%2), so a later launch cannot "
                                       "reach this one")
                            .arg(lockPath_, Descriptor::ErrorText(error)));
  }
}

bool SingleInstance::handOver(const Holder& holder) {
  if (!holder.complete || holder.socket.isEmpty() || holder.socket.size() > kMaxSocketPath) return false;
  // Only a socket of this user's, in a folder no one else can write, is the running instance's.
  const QString path = QFile::decodeName(holder.socket);
  if (!QDir::isAbsolutePath(path) || !IsPrivateFolder(QFileInfo(path).path())) return false;
  struct stat st {};
  if (::lstat(holder.socket.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) return false;
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(200)) return false;
  socket.write("aevt rapp\n");
  socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  return true;
}

SingleInstance::Outcome SingleInstance::Claim() {
  if (!QFileInfo(key_).isDir()) return Outcome::NoFolder;
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    Holder holder;
    switch (takeLock(holder)) {
      case LockState::Taken: listen(); return Outcome::Running;
      case LockState::Unsupported:
        StandardError::Tell(QStringLiteral("the file system keeps no lock at %1; running without it").arg(lockPath_));
        return Outcome::Running;
      case LockState::Blocked:
        // Without the lock nothing tells whether a copy runs already: running beside it would clear
        // its recording, so nothing starts.
        refusal_ = QStringLiteral("The lock \"%1\" cannot be taken (%2), so it cannot be told whether Vellicor "
                                  "already runs for %3; this launch starts nothing. Remove what stands at that name.")
                       .arg(lockPath_, Descriptor::ErrorText(lockError_), QDir::toNativeSeparators(key_));
        return Outcome::Unreachable;
      case LockState::Unwritable:
        refusal_ = QStringLiteral("The support folder \"%1\" cannot be written (%2), so the lock \"%3\" cannot be made "
                                  "there and it cannot be told whether Vellicor already runs for it; this launch "
                                  "starts nothing.")
                       .arg(QDir::toNativeSeparators(key_), Descriptor::ErrorText(lockError_), lockPath_);
        return Outcome::Unreachable;
      case LockState::Held: break;
    }
    const QString folder = QDir::toNativeSeparators(key_);
    if (holder.complete && holder.host != hostName()) {
      refusal_ = QStringLiteral("Vellicor already runs for %1 as process %2 on the host %3, which this launch "
                                "cannot reach; it starts nothing. If it no longer runs there, remove \"%4\".")
                     .arg(folder, QString::number(holder.pid), QString::fromUtf8(holder.host), lockPath_);
      return Outcome::Unreachable;
    }
    // The running instance may still be starting; give it a moment to listen. One that
    // recorded no socket has none.
    if (handOver(holder)) return Outcome::HandedOver;
    if (waited.elapsed() >= kPeerWaitMs || (holder.complete && holder.socket.isEmpty())) {
      if (holder.complete && holder.socket.isEmpty())
        refusal_ = QStringLiteral("Vellicor already runs for %1 as process %2 on this host (%3), without a socket "
                                  "to reach it by; this launch starts nothing.")
                       .arg(folder, QString::number(holder.pid), QString::fromUtf8(holder.host));
      else if (holder.complete)
        refusal_ = QStringLiteral("Vellicor already runs for %1 as process %2 on this host (%3), but does not answer "
                                  "at \"%4\"; this launch starts nothing.")
                       .arg(folder, QString::number(holder.pid), QString::fromUtf8(holder.host),
                            QFile::decodeName(holder.socket));
      else
        refusal_ = QStringLiteral("Another process holds the lock \"%1\" and does not answer; this launch starts "
                                  "nothing.")
                       .arg(lockPath_);
      return Outcome::Unreachable;
    }
    ::usleep(100 * 1000);
  }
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
