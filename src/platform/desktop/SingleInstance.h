#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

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

  // key identifies what the instances share (the support folder's path). The lock and socket go
  // to the first folder of the user's own that no one else can write: the runtime folder, a
  // private folder of ours in the temporary folder, or the support folder itself.
  explicit SingleInstance(const QString& key, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process is the running instance from now on; false when another
  // instance runs and has been sent the reopen request.
  bool Claim();
  // The folder holding the lock and socket; empty when no safe one was found (then every
  // launch runs on its own).
  QString Folder() const { return folder_; }
  // Peer connections open now; for tests.
  int OpenConnections() const { return open_; }

  // True when path is a folder (not a link) owned by this user that no one else may write.
  static bool IsPrivateFolder(const QString& path);

signals:
  // Another launch asked the running instance to reopen (event class and id, "aevt" "rapp").
  void ReopenRequested(const QString& eventClass, const QString& eventID);

private:
  void acceptConnections();
  void serve(QLocalSocket* client);

  QString folder_;
  QString serverName_;
  QString lockPath_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
  int open_ = 0;
};
