#include "prefs/CrashReporter.h"

#include "platform/dialogs/DialogKeys.h"
#include "platform/dialogs/LayoutTabOrder.h"
#include "platform/dialogs/ProgramWindows.h"
#include "platform/dialogs/FittedText.h"
#include "platform/dialogs/WindowPlacement.h"
#include "platform/ValueText.h"
#include "shell/LocalizedStrings.h"
#include "shell/Logger.h"
#include "shell/MenuBar1.h"
#include "shell/PreferenceManager.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

using namespace LocalizedStrings;

namespace {
quint16 serverPort = 80;
// Long enough for a slow server to take the log, short enough that a dead one is reported.
int replyTimeoutMs = 15000;
}  // namespace

void CrashReporter::SetServerPort(quint16 port) { serverPort = port; }

void CrashReporter::SetReplyTimeout(int ms) { replyTimeoutMs = ms; }

CrashReporter::CrashReporter() {
  setObjectName(QStringLiteral("CrashReporter"));
  setWindowTitle(kReportCrash());
  setAttribute(Qt::WA_DeleteOnClose);
  // Floating: it stays in front of the program's other windows; close and minimise, no zoom.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint);
  QWidget* area = MenuBar1()->AttachAbove(this, QSize(486, 323));

  StaticText1 = new QLabel(QString(kCrashReporterHelp()).replace(QLatin1Char('\r'), QLatin1Char('\n')), area);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setGeometry(20, 14, 446, 96);
  StaticText1->setWordWrap(true);
  StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  PushButton1 = new QPushButton(kReportCrash(), area);
  PushButton1->setObjectName(QStringLiteral("PushButton1"));
  PushButton1->setGeometry(351, 283, 115, 20);
  PushButton1->setDefault(true);
  connect(PushButton1, &QPushButton::clicked, this, &CrashReporter::PushButton1_Action);

  PushButton2 = new QPushButton(kCancel(), area);
  PushButton2->setObjectName(QStringLiteral("PushButton2"));
  PushButton2->setGeometry(259, 283, 80, 20);
  connect(PushButton2, &QPushButton::clicked, this, &CrashReporter::PushButton2_Action);

  EditField1 = new QPlainTextEdit(area);
  EditField1->setObjectName(QStringLiteral("EditField1"));
  EditField1->setGeometry(20, 122, 446, 149);
  EditField1->setReadOnly(true);
  EditField1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  status = new QLabel(area);
  status->setObjectName(QStringLiteral("status"));
  status->setGeometry(20, 283, 195, 20);
  status->setTextFormat(Qt::PlainText);
  FittedText::Fit(StaticText1);
  FittedText::Fit(PushButton1);
  FittedText::Fit(PushButton2);

  replyTimer = new QTimer(this);
  replyTimer->setSingleShot(true);
  connect(replyTimer, &QTimer::timeout, this, [this] { failed(QStringLiteral("no answer")); });

  DialogKeys::Install(this, PushButton2);
  LayoutTabOrder::Apply(this);
  setFixedSize(sizeHint());
  WindowPlacement::CentreOnFirstScreen(this);
}

QByteArray CrashReporter::Header(const QByteArray& host, qint64 bodyLength) {
  QByteArray request;
  request += "POST /crashreporter.php HTTP/1.1\r\n";
  request += "Host: " + host + "\r\n";
  request += "User-Agent: Vellicor/1.5\r\n";
  request += "Content-Length: " + QByteArray::number(bodyLength) + "\r\n";
  request += "Content-Type: application/octet-stream\r\n";
  request += "\r\n";
  return request;
}

void CrashReporter::ReportCrash(const QByteArray& log, qint64 fileSize) {
  log_ = log;
  // The crash is at the end; a long log is shown from there, and the window says so.
  qsizetype from = std::max<qsizetype>(0, log.size() - kShownBytes);
  // Not from the middle of a character.
  while (from > 0 && from < log.size() && (uchar(log[from]) & 0xC0) == 0x80) ++from;
  QString shown;
  const QString kb = QStringLiteral("%1 KB");
  if (fileSize > log.size())
    shown = QStringLiteral("[The log (%1) was cut: its last %2 are sent, the last 64 KB shown.]\n")
                .arg(kb.arg((fileSize + 1023) / 1024), kb.arg(log.size() / 1024));
  else if (from > 0)
    shown = QStringLiteral("[The whole log (%1) is sent; the last 64 KB shown.]\n").arg(kb.arg((log.size() + 1023) / 1024));
  shown += QString::fromUtf8(log.constData() + from, log.size() - from);
  EditField1->setPlainText(shown);
  FrontProcess::ShowWindow(this);
}

void CrashReporter::PushButton1_Action() {
  host_ = ValueText::ToText(PreferenceManager::GetPref(QStringLiteral("CrashReportServer"))).trimmed();
  if (host_.isEmpty()) {
    status->setText(QStringLiteral("No crash-report server is set."));
    return;
  }
  endUpload();
  PushButton1->setEnabled(false);
  status->setText(QString());
  reply_.clear();
  webSocket = new QTcpSocket(this);
  webSocket->setObjectName(QStringLiteral("webSocket"));
  connect(webSocket, &QTcpSocket::connected, this, &CrashReporter::webSocket_Connected);
  connect(webSocket, &QTcpSocket::bytesWritten, this, [this](qint64 n) {
    unsent_ -= n;
    sendMoreOfLog();
    if (unsent_ == 0) webSocket_SendComplete();
  });
  connect(webSocket, &QTcpSocket::readyRead, this, &CrashReporter::webSocket_ReplyReady);
  connect(webSocket, &QTcpSocket::errorOccurred, this, &CrashReporter::webSocket_Error);
  webSocket->connectToHost(QString::fromUtf8(host_), serverPort);
  // The whole exchange, connecting included, is bounded.
  replyTimer->start(replyTimeoutMs);
}

void CrashReporter::webSocket_Connected() {
  status->setText(QStringLiteral("Connected"));
  const QByteArray header = Header(host_, log_.size());
  unsent_ = header.size() + log_.size();
  logQueued_ = 0;
  webSocket->write(header);
  sendMoreOfLog();
}

void CrashReporter::sendMoreOfLog() {
  // The log goes in pieces as the socket takes them, so it is never held twice.
  constexpr qsizetype kPiece = 64 * 1024;
  while (webSocket && logQueued_ < log_.size() && webSocket->bytesToWrite() < kPiece) {
    const qsizetype n = std::min(kPiece, log_.size() - logQueued_);
    if (webSocket->write(log_.constData() + logQueued_, n) != n) return;
    logQueued_ += n;
  }
}

void CrashReporter::webSocket_SendComplete() { status->setText(QStringLiteral("Waiting for the server...")); }

void CrashReporter::webSocket_ReplyReady() {
  reply_ += webSocket->readAll();
  judgeReply(false);
}

void CrashReporter::judgeReply(bool closed) {
  const int end = reply_.indexOf('\n');
  // A status line is short; a long reply without one is no HTTP answer. Once the server has
  // closed, no line end will come: what arrived is the whole status line.
  if (end < 0 && !closed && reply_.size() < 1024) return;
  const QList<QByteArray> words = (end < 0 ? reply_ : reply_.left(end)).trimmed().split(' ');
  const bool ok = words.size() >= 2 && words[0].startsWith("HTTP/1.") && words[1].size() == 3 &&
                  words[1].startsWith('2');
  if (!ok) {
    failed(QStringLiteral("server answered %1").arg(QString::fromLatin1(words.value(1).left(3))));
    return;
  }
  endUpload();
  close();
}

void CrashReporter::webSocket_Error() {
  // An answer may arrive together with the close that ends it, or have arrived just before it.
  reply_ += webSocket->readAll();
  if (webSocket->error() == QAbstractSocket::RemoteHostClosedError && !reply_.isEmpty()) {
    judgeReply(true);
    return;
  }
  // A server that closes before its status line is a failure like any other.
  failed(webSocket->errorString());
}

void CrashReporter::failed(const QString& why) {
  endUpload();
  Logger::WriteDebugMessage(QStringLiteral("Failed transmitting crash report"));
  status->setText(QStringLiteral("Not sent: ") + why);
  status->setToolTip(why);
  PushButton1->setEnabled(true);
}

void CrashReporter::endUpload() {
  replyTimer->stop();
  if (!webSocket) return;
  // Cancel and retry abandon the upload silently: no error event from the abort.
  webSocket->disconnect(this);
  webSocket->abort();
  webSocket->deleteLater();
  webSocket = nullptr;
}

void CrashReporter::PushButton2_Action() { close(); }

void CrashReporter::closeEvent(QCloseEvent* event) {
  endUpload();
  event->accept();
}

class CrashReporter* CrashReporter() {
  return OneWindow<class CrashReporter>();
}
