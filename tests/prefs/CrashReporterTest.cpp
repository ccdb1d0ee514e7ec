#include "prefs/CrashReporter.h"
#include "shell/LogCapture.h"
#include "shell/PreferenceManager.h"
#include "support/TempXdg.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// What the server does once the whole request has arrived.
enum class Answer { Ok, ServerError, Redirect, CloseSilently, Never, OkThenClose, BareOkThenClose, ErrorThenClose };

// A loopback server that keeps every byte it receives and answers as told.
class LoopbackServer : public QObject {
public:
  LoopbackServer(Answer answer, qsizetype expectedBytes) : answer_(answer), expected_(expectedBytes) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      QTcpSocket* peer = server_.nextPendingConnection();
      ++connections;
      QObject::connect(peer, &QTcpSocket::readyRead, this, [this, peer] {
        received += peer->readAll();
        if (received.size() >= expected_) respond(peer);
      });
    });
  }
  quint16 port() const { return server_.serverPort(); }

  QByteArray received;
  int connections = 0;

private:
  void respond(QTcpSocket* peer) {
    switch (answer_) {
      case Answer::Ok: peer->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"); break;
      case Answer::ServerError: peer->write("HTTP/1.1 500 Internal Server Error\r\n\r\n"); break;
      // Sent elsewhere: the report has not arrived anywhere yet.
      case Answer::Redirect: peer->write("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1/elsewhere\r\n\r\n"); break;
      case Answer::CloseSilently: peer->disconnectFromHost(); break;
      case Answer::Never: break;
      // The answer and the end of the connection in one go, as a server that closes after answering.
      case Answer::OkThenClose:
        peer->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        peer->disconnectFromHost();
        break;
      // A status line cut short by the close: no line end ever comes.
      case Answer::BareOkThenClose:
        peer->write("HTTP/1.1 200");
        peer->disconnectFromHost();
        break;
      case Answer::ErrorThenClose:
        peer->write("HTTP/1.1 503 Service Unavailable\r\n\r\n");
        peer->disconnectFromHost();
        break;
    }
  }

  QTcpServer server_;
  Answer answer_;
  qsizetype expected_;
};

class CrashReporterTest : public ::testing::Test {
protected:
  void SetUp() override {
    PreferenceManager::SetPref(QStringLiteral("CrashReportServer"), QByteArray("127.0.0.1"));
    CrashReporter::SetReplyTimeout(15000);
  }
  void TearDown() override {
    if (window) window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000)) << "the closed reporter was not deleted";
    CrashReporter::SetServerPort(80);
    PreferenceManager::Reset();
  }

  QLabel* status() const { return window->findChild<QLabel*>(QStringLiteral("status")); }
  QPushButton* report() const { return window->findChild<QPushButton*>(QStringLiteral("PushButton1")); }

  TempXdg xdg;
  LogCapture log{xdg};
  QPointer<class CrashReporter> window = CrashReporter();
};

// The request as the server must see it, written out in full.
QByteArray expectedRequest(const QByteArray& body) {
  return "POST /crashreporter.php HTTP/1.1\r\n"
         "Host: 127.0.0.1\r\n"
         "User-Agent: Vellicor/1.5\r\n"
         "Content-Length: " +
         QByteArray::number(body.size()) +
         "\r\n"
         "Content-Type: application/octet-stream\r\n"
         "\r\n" +
         body;
}
}  // namespace

TEST_F(CrashReporterTest, PostsTheLogBytesUnchangedAndClosesOnSuccess) {
  const struct {
    const char* what;
    QByteArray log;
  } cases[] = {
      {"empty", QByteArray()},
      {"line ends", QByteArray("first\r\nsecond\rthird\nlast")},
      {"non-ASCII", QByteArray("Grüße, 撮影\n")},
      {"invalid UTF-8", QByteArray("bad \xff\xfe\xc3 bytes\x00 end", 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window = CrashReporter();
    const QByteArray expected = expectedRequest(c.log);
    LoopbackServer server(Answer::Ok, expected.size());
    CrashReporter::SetServerPort(server.port());
    window->ReportCrash(c.log);
    EXPECT_TRUE(window->isVisible());
    report()->click();
    EXPECT_FALSE(report()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10000)) << status()->text().toStdString();
    EXPECT_EQ(server.received, expected);
    EXPECT_EQ(log.count("Failed transmitting crash report"), 0);
  }
}

TEST_F(CrashReporterTest, FailuresKeepTheWindowOpenForAnotherTry) {
  const struct {
    const char* what;
    Answer answer;
    bool refused;
  } cases[] = {
      {"server error", Answer::ServerError, false},
      {"redirect", Answer::Redirect, false},
      {"server error, then the close", Answer::ErrorThenClose, false},
      {"closed without answer", Answer::CloseSilently, false},
      {"no answer in time", Answer::Never, false},
      {"refused port", Answer::Ok, true},
  };
  CrashReporter::SetReplyTimeout(500);
  const QByteArray body("the log\n");
  int failures = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer server(c.answer, expectedRequest(body).size());
    quint16 port = server.port();
    if (c.refused) {
      QTcpServer closed;
      ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
      port = closed.serverPort();
    }
    CrashReporter::SetServerPort(port);
    window->ReportCrash(body);
    report()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull() || report()->isEnabled(); }, 10000));
    ++failures;
    ASSERT_FALSE(window.isNull()) << "a failure closed the window";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(status()->text().startsWith("Not sent")) << status()->text().toStdString();
    EXPECT_EQ(log.count("Failed transmitting crash report"), failures);
    if (!c.refused) {
      EXPECT_EQ(server.received, expectedRequest(body));
    }
  }
}

TEST_F(CrashReporterTest, WithoutServerNothingIsSent) {
  PreferenceManager::SetPref(QStringLiteral("CrashReportServer"), QByteArray(""));
  LoopbackServer server(Answer::Ok, 1);
  CrashReporter::SetServerPort(server.port());
  window->ReportCrash("log");
  report()->click();
  QTest::qWait(0);
  EXPECT_EQ(status()->text(), "No crash-report server is set.");
  EXPECT_TRUE(report()->isEnabled());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(server.connections, 0);
}

TEST_F(CrashReporterTest, CancelWhileSendingAbandonsSilently) {
  LoopbackServer server(Answer::Never, 1);
  CrashReporter::SetServerPort(server.port());
  window->ReportCrash("log");
  report()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server.received.isEmpty(); }, 10000));
  EXPECT_EQ(status()->text(), "Waiting for the server...");
  window->findChild<QPushButton*>(QStringLiteral("PushButton2"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
  EXPECT_EQ(log.count("Failed transmitting crash report"), 0);
}

TEST_F(CrashReporterTest, ShowsTheLogReadOnlyAndReplacesItOnASecondCall) {
  window->ReportCrash("first");
  window->ReportCrash("second\xff");
  auto* field = window->findChild<QPlainTextEdit*>(QStringLiteral("EditField1"));
  EXPECT_TRUE(field->isReadOnly());
  EXPECT_TRUE(field->toPlainText().startsWith("second"));
  EXPECT_EQ(CrashReporter(), window.data());
  EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("ControlArea"))->size(), QSize(486, 323));
}

// A long log shown from its end starts at a whole character, not in the middle of one.
TEST_F(CrashReporterTest, ALongLogIsShownFromAWholeCharacter) {
  // Three bytes a character, and 64 KB from the end falls inside one.
  const QByteArray log = QString(30000, QChar(0x64AE)).toUtf8();
  ASSERT_NE((log.size() - 64 * 1024) % 3, 0);
  window->ReportCrash(log);
  const QString shown = window->findChild<QPlainTextEdit*>(QStringLiteral("EditField1"))->toPlainText();
  EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter));
  EXPECT_TRUE(shown.endsWith(QString(100, QChar(0x64AE))));
}

namespace {
// A log of numbered lines, each different, of at least this many bytes.
QByteArray numberedLog(qsizetype bytes) {
  QByteArray log;
  log.reserve(bytes + 64);
  for (int i = 0; log.size() < bytes; ++i) log += "line " + QByteArray::number(i).rightJustified(8, '0') + ": step done\n";
  return log;
}
}  // namespace

// The log file as the logger hands it over at start-up: posted whole up to the bound, from its
// end beyond it, while the window shows only the end and says what it shows.
TEST_F(CrashReporterTest, ALongLogIsPostedWholeAndOneBeyondTheBoundFromItsEnd) {
  const struct {
    const char* what;
    qsizetype fileBytes;
    qsizetype posted;  // the bytes from the file's end the server must receive
    const char* note;
  } cases[] = {
      {"200 KB", 200 * 1024, 200 * 1024, "the last 64 KB shown"},
      {"past the bound", 16 * 1024 * 1024 + 4000, 16 * 1024 * 1024, "was cut"},
  };
  // The file is this test's own, not the log of this run.
  Logger::Reset();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window = CrashReporter();
    const QByteArray file = numberedLog(c.fileBytes).left(c.fileBytes);
    {
      QFile out(xdg.supportFolder() + "/crash.log");
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      ASSERT_EQ(out.write(file), file.size());
    }
    Logger::SendCrashLogs();
    const QByteArray body = file.right(c.posted);
    const QByteArray expected = expectedRequest(body);

    const QString shown = window->findChild<QPlainTextEdit*>(QStringLiteral("EditField1"))->toPlainText();
    EXPECT_TRUE(shown.contains(QLatin1String(c.note))) << shown.left(200).toStdString();
    EXPECT_TRUE(shown.endsWith(QString::fromLatin1(file.right(40))));
    EXPECT_LE(shown.size(), 64 * 1024 + 200) << "the window shows the end only";

    LoopbackServer server(Answer::Ok, expected.size());
    CrashReporter::SetServerPort(server.port());
    report()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 60000)) << status()->text().toStdString();
    ASSERT_EQ(server.received.size(), expected.size());
    EXPECT_TRUE(server.received == expected) << "the bytes differ";
  }
}

// A server that answers and closes at once: the answer counts, even when it is read only as the
// close is noticed, and even when the close comes before the status line's end.
namespace {
void PrintTo(Answer answer, std::ostream* out) { *out << (answer == Answer::OkThenClose ? "whole header" : "bare status line"); }

class AnswerWithTheClose : public CrashReporterTest, public ::testing::WithParamInterface<Answer> {};
}  // namespace

TEST_P(AnswerWithTheClose, Counts) {
  const QByteArray body("the log\n");
  LoopbackServer server(GetParam(), expectedRequest(body).size());
  CrashReporter::SetServerPort(server.port());
  window->ReportCrash(body);
  report()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull() || report()->isEnabled(); }, 10000));
  EXPECT_TRUE(window.isNull()) << "shown as a failure: " << status()->text().toStdString();
  EXPECT_EQ(log.count("Failed transmitting crash report"), 0);
  EXPECT_EQ(server.received, expectedRequest(body));
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerWithTheClose, ::testing::Values(Answer::OkThenClose, Answer::BareOkThenClose),
                         [](const auto& info) {
                           return std::string(info.param == Answer::OkThenClose ? "WholeHeader" : "StatusLineWithoutLineEnd");
                         });
