#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// One running instance per support folder. A later launch hands its reopen request
// to the running one (as the Dock's reopen event) and exits.
class SingleInstance : public QObject {
  Q_OBJECT
public:
  // key identifies what the instances share (the support folder's path).
  explicit SingleInstance(const QString& key, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process is the running instance from now on; false when another
  // instance runs and has been sent the reopen request.
  bool Claim();

signals:
  // Another launch asked the running instance to reopen (event class and id, "aevt" "rapp").
  void ReopenRequested(const QString& eventClass, const QString& eventID);

private:
  void readMessage();

  QString serverName_;
  QString lockPath_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};
