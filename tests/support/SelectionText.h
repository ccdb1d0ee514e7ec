#pragma once
#include "support/VellicorProcess.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <memory>

// A text another program offers on the clipboard or as the primary selection (what a middle click
// pastes), held by xclip in the foreground until replaced or the holder goes.
class SelectionText {
public:
  // selection: "clipboard" or "primary".
  SelectionText(const QProcessEnvironment& environment, const char* selection)
      : environment_(environment), selection_(selection) {}
  ~SelectionText() { drop(); }

  // Offers the text, and waits until another reader gets it back; false when it never does.
  bool offer(const QByteArray& text) {
    drop();
    owner_ = std::make_unique<QProcess>();
    owner_->setProcessEnvironment(environment_);
    owner_->start("xclip", {"-quiet", "-selection", selection_, "-i"});
    if (!owner_->waitForStarted(5000)) return false;
    owner_->write(text);
    owner_->closeWriteChannel();
    return VellicorProcess::waitFor([&] { return read() == text; }, 5000);
  }

  QByteArray read() const {
    QProcess reader;
    reader.setProcessEnvironment(environment_);
    reader.start("xclip", {"-selection", selection_, "-o"});
    if (!reader.waitForFinished(5000)) {
      reader.kill();
      reader.waitForFinished(2000);
      return QByteArray();
    }
    return reader.readAllStandardOutput();
  }

private:
  void drop() {
    if (!owner_) return;
    owner_->kill();
    owner_->waitForFinished(5000);
    owner_.reset();
  }
  QProcessEnvironment environment_;
  QString selection_;
  std::unique_ptr<QProcess> owner_;
};
