#pragma once
#include <QByteArray>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTcpSocket;
class QTimer;

// The crash reporter window: shows the previous run's debug log and, on Report, posts it to the
// crash-report server (the text preference "CrashReportServer") in one HTTP/1.1 request on port 80.
// The report counts as sent only when the server answers with a 2xx status; any other answer, a
// socket error or no answer in time leaves the window open with the failure shown.
class CrashReporter : public QWidget {
  Q_OBJECT
public:
  CrashReporter();

  // The most of a log that is reported: a longer one is reported from its end.
  static constexpr qint64 kReportedBytes = 16 * 1024 * 1024;
  // The most of the log the window shows, from its end.
  static constexpr qsizetype kShownBytes = 64 * 1024;

  // Takes the log to report (the end of a file of fileSize bytes when that is larger) and shows
  // its end (its bytes, decoded for display only), saying when that is not all of it or when the
  // file was longer; brings the window to the front.
  void ReportCrash(const QByteArray& log, qint64 fileSize = -1);
  // The request's header that Report sends before a body of this length, byte for byte.
  static QByteArray Header(const QByteArray& host, qint64 bodyLength);

  // The server's port and how long to wait for its answer; tests point them elsewhere.
  static void SetServerPort(quint16 port);
  static void SetReplyTimeout(int ms);

  void PushButton1_Action();
  void PushButton2_Action();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void webSocket_Connected();
  void webSocket_SendComplete();
  void webSocket_ReplyReady();
  void webSocket_Error();
  // Success or failure by the status line; closed: the server has closed, so no more comes.
  void judgeReply(bool closed);
  void failed(const QString& why);
  void endUpload();
  void sendMoreOfLog();

  QLabel* StaticText1;
  QPushButton* PushButton1;
  QPushButton* PushButton2;
  QPlainTextEdit* EditField1;
  QTcpSocket* webSocket = nullptr;
  QLabel* status;
  QTimer* replyTimer;
  // The log as read from its file: what is posted, whatever the field makes of it.
  QByteArray log_;
  QByteArray host_;
  QByteArray reply_;
  qint64 unsent_ = 0;
  qsizetype logQueued_ = 0;
};

// The accessor: the open crash reporter, or a new one centred on screen 0.
CrashReporter* CrashReporter();
