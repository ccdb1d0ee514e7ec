#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One running instance per support folder. A later launch hands its reopen request
// to the running one (as the Dock's reopen event) and exits.
class SingleInstance : public QObject {
  Q_OBJECT
public:
  // A peer's request is one short line; a longer one is not a request.
  static constexpr qint64 kMaxRequestBytes = 64;
  // Peers served at once; further connections are closed as they come.
  static constexpr int kMaxConnections = 8;
  // A connection that sends no request in this time is closed.
  static constexpr int kRequestTimeoutMs = 2000;
  // How long a later launch tries to reach the running instance before it gives up.
  static constexpr int kPeerWaitMs = 3000;
  // The lock's name in the support folder.
  static constexpr const char* kLockName = ".vellicor.lock";

  // What a launch's claim came to.
  enum class Outcome {
    Running,     // this process is the running instance from now on
    HandedOver,  // another instance runs and has been sent the reopen request
    Unreachable,  // another instance holds the lock but could not be reached; Refusal() says why
    NoFolder      // the folder the lock belongs in is not there: there is no lock to take
  };

  // key is the support folder the instances share. The lock is taken there, whatever the
  // environment; the socket goes to the first folder of the user's own that no one else can
  // write and where its path fits: the runtime folder, a private folder of ours in the
  // temporary folder, or the support folder itself. The lock records where it went.
  explicit SingleInstance(const QString& key, QObject* parent = nullptr);
  ~SingleInstance() override;

  Outcome Claim();
  // Why a launch was refused: the running instance's pid and host; empty otherwise.
  QString Refusal() const { return refusal_; }
  // The folder holding the socket; empty when this process holds no lock or no safe folder
  // was found.
  QString Folder() const { return folder_; }
  QString LockPath() const { return lockPath_; }
  // Peer connections open now; for tests.
  int OpenConnections() const { return open_; }

  // True when path is a folder (not a link) owned by this user that no one else may write.
  static bool IsPrivateFolder(const QString& path);

signals:
  // Another launch asked the running instance to reopen (event class and id, "aevt" "rapp").
  void ReopenRequested(const QString& eventClass, const QString& eventID);

private:
  // What the lock file says about its holder.
  struct Holder {
    qint64 pid = 0;
    QByteArray host;
    QByteArray socket;
    bool complete = false;  // all its lines were there
  };
  enum class LockState {
    Taken,
    Held,
    Unsupported,  // the file system keeps no locks
    Blocked,      // something at the lock's name keeps it from being taken; lockError_ says why
    Unwritable    // nothing stands at the lock's name, but it cannot be made there; lockError_ says why
  };

  LockState takeLock(Holder& holder);
  static Holder readHolder(int fd);
  // The socket's path; empty when no place would do, each place's reason then in refused.
  QString chooseSocketFolder(QStringList* refused) const;
  void listen();
  bool handOver(const Holder& holder);
  void acceptConnections();
  void serve(QLocalSocket* client);

  QString key_;
  QString folder_;
  QString serverName_;
  QString lockPath_;
  QString refusal_;
  int lockError_ = 0;
  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
  int open_ = 0;
};
