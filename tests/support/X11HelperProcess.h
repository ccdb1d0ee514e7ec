#pragma once
// Runs tests/helpers/x11_helper as a child on the xcb platform against a private Xvfb, and xclip
// against the same server: the test binary itself runs offscreen and cannot own an X clipboard.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

inline QProcessEnvironment X11Environment(const QString& display) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display);
  environment.insert("QT_QPA_PLATFORM", "xcb");
  return environment;
}

class X11HelperProcess {
public:
  X11HelperProcess(const QString& display, const QStringList& arguments) {
    process_.setProcessEnvironment(X11Environment(display));
    process_.start(QCoreApplication::applicationDirPath() + "/x11_helper", arguments);
    process_.waitForStarted(10000);
  }
  ~X11HelperProcess() {
    // Closing its input ends the helper; a stuck one is killed.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  X11HelperProcess(const X11HelperProcess&) = delete;
  X11HelperProcess& operator=(const X11HelperProcess&) = delete;

  // The helper's next line of output, or an empty text when none came in time.
  QString ReadLine(int timeoutMs = 20000) {
    while (!process_.canReadLine())
      if (!process_.waitForReadyRead(timeoutMs)) return QString();
    return QString::fromUtf8(process_.readLine()).trimmed();
  }
  qint64 Pid() const { return process_.processId(); }
  // Sends the helper a line on its input.
  void WriteLine(const QByteArray& line) {
    process_.write(line + "\n");
    process_.waitForBytesWritten(5000);
  }
  QString Errors() { return QString::fromUtf8(process_.readAllStandardError()); }

private:
  QProcess process_;
};

// Runs xclip against the display and returns what it printed.
inline QByteArray Xclip(const QString& display, const QStringList& arguments) {
  QProcess xclip;
  xclip.setProcessEnvironment(X11Environment(display));
  xclip.start("xclip", arguments);
  if (!xclip.waitForFinished(10000)) {
    xclip.kill();
    xclip.waitForFinished(5000);
    return QByteArray();
  }
  return xclip.readAllStandardOutput();
}
