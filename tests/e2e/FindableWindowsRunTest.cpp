#include "e2e/PlacePictures.h"
#include "support/MovieRunSteps.h"
#include "support/ProgramSession.h"

#include "shell/Rect.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

// Windows the user can find and answer, under openbox (and trayer where the icon matters), driven
// by keys and clicks through XTest: whatever road opened or put away a window, the user gets it back
// in front, and the window in front is the one that takes the keys.
namespace {
using namespace MovieRunSteps;

const QString kBrowser = QStringLiteral("Preview");
const QString kResult = QStringLiteral("Finished Movie");
const QString kReporter = QStringLiteral("Report Crash");
const QString kWelcome = QStringLiteral("First Run");
const QString kTools = QStringLiteral("Vellicor Tools");

// The window is the window manager's normal client, on top of our others, active, and it holds
// the keyboard focus.
::testing::AssertionResult inFront(ProgramSession& s, const QString& title, int timeoutMs = 5000) {
  const bool front = VellicorProcess::waitFor(
      [&] {
        const QStringList stacking = s.input->clientStacking();
        return s.input->wmState(title) == XTestDriver::WmState::Normal && s.input->isActive(title) &&
               !stacking.isEmpty() && stacking.last() == title && s.input->focusedWindowName() == title;
      },
      timeoutMs);
  if (front) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << title.toStdString() << ": state " << int(s.input->wmState(title))
                                       << ", stacking " << s.input->clientStacking().join(", ").toStdString()
                                       << ", focus " << s.input->focusedWindowName().toStdString();
}

// Minimised as a task bar asks, and still so once the program and the window manager have handled
// all that came before: a window just shown may have its activation still to send, which restores
// it when it comes after the request, so the request is made again then.
::testing::AssertionResult minimise(ProgramSession& s, const QString& title) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!s.input->iconify(title)) return ::testing::AssertionFailure() << "no " << title.toStdString() << " to minimise";
    if (!VellicorProcess::waitFor([&] { return s.input->wmState(title) == XTestDriver::WmState::Iconic; }, 5000))
      continue;
    if (!s.input->settle(title)) return ::testing::AssertionFailure() << "the program or openbox did not answer";
    if (s.input->wmState(title) == XTestDriver::WmState::Iconic) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << title.toStdString() << " was not minimised";
}

// How the user calls the running program up: a click on its tray icon, or launching it again.
enum class Reopen { TrayClick, SecondLaunch };

::testing::AssertionResult reopen(ProgramSession& s, Reopen how) {
  if (how == Reopen::TrayClick) {
    const QRect icon = s.tray->icon(QStringLiteral("vellicor"));
    if (icon.isNull()) return ::testing::AssertionFailure() << "no tray icon";
    s.input->click(icon.center().x(), icon.center().y());
    return ::testing::AssertionSuccess();
  }
  VellicorProcess later(s.xdg, s.x.display());
  if (!later.start()) return ::testing::AssertionFailure() << "the second launch did not start";
  if (!later.waitForExit(VellicorProcess::kStartLimitMs)) return ::testing::AssertionFailure() << "the second launch runs beside the first";
  if (later.exitCode() != 0) return ::testing::AssertionFailure() << "the second launch ended with " << later.exitCode();
  return ::testing::AssertionSuccess();
}

const char* name(Reopen how) { return how == Reopen::TrayClick ? "tray click" : "second launch"; }

class FindableRun : public ::testing::Test {
protected:
  ProgramSession s;
};
}  // namespace

// With every window of ours minimised, a click on the tray icon or a second launch brings the front
// one back: restored, on top, active, and the keys typed then reach it. The browser after a shot,
// and the result window of a recording that waits unsaved, which nothing else shows again.
TEST_F(FindableRun, ATrayClickOrASecondLaunchBringsBackTheMinimisedFrontWindow) {
  const QString scratch = s.xdg.root() + "/scratch";
  ASSERT_TRUE(QDir().mkpath(scratch));
  ASSERT_NO_FATAL_FAILURE(s.startOnDesktop({{"PPFunction", "1"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"},
                     {"movieregion", Rect(100, 100, 160, 120).Serialize()}, {"scratchfolder", QFile::encodeName(scratch)}},
                    true));

  // The browser, shown by a shot.
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  ASSERT_TRUE(inFront(s, kBrowser));
  // Minimised, then brought back by each road in turn; nothing else is shown for it.
  const auto eachRoadBringsBack = [&](const QString& title) {
    for (Reopen how : {Reopen::TrayClick, Reopen::SecondLaunch}) {
      SCOPED_TRACE(name(how));
      ASSERT_TRUE(minimise(s, title));
      ASSERT_TRUE(reopen(s, how));
      EXPECT_TRUE(inFront(s, title)) << "the minimised window did not come back";
      EXPECT_TRUE(s.input->windowGeometry(kTools).isNull());
    }
  };
  ASSERT_NO_FATAL_FAILURE(eachRoadBringsBack(kBrowser));
  // The keys reach it: the program's Close Window closes it.
  s.input->keyDown("Control_L");
  s.input->tap("w");
  s.input->keyUp("Control_L");
  ASSERT_TRUE(s.waitForNoWindow(kBrowser)) << "Ctrl+W did not reach the browser";

  // A recording's result window, waiting unsaved.
  const QRect setup = openMovieSetup(s);
  ASSERT_FALSE(setup.isNull()) << "no movie set-up window";
  pressStartOnDisk(s, setup);
  ASSERT_TRUE(s.waitForLog(" -- FrameSeries.Constructor()")) << "the recording did not start";
  // A frame kept, so there is a movie to save.
  ASSERT_TRUE(VellicorProcess::waitFor([&] {
    return !QDir(scratch + "/Movie Cache").entryList({QStringLiteral("*.pict")}, QDir::Files).isEmpty();
  })) << "no frame written";
  s.input->tap("F8", 300);
  ASSERT_FALSE(s.waitForWindow(kResult, 20000).isNull()) << s.log().right(2000).constData();
  ASSERT_TRUE(inFront(s, kResult));
  ASSERT_NO_FATAL_FAILURE(eachRoadBringsBack(kResult));
  // Return presses its Save: the save dialog comes, and Escape cancels it.
  s.input->tap("Return");
  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Save As")).isNull()) << "Return did not reach the result window";
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Save As")));
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Save As")));

  // Two windows minimised: the one in front before comes back, the other stays away.
  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  ASSERT_TRUE(inFront(s, kBrowser));
  ASSERT_TRUE(minimise(s, kBrowser));
  // The window manager gives the result window the keys, as the user sees before minimising it
  // (the minimised browser keeps its place at the top of the stacking order).
  ASSERT_TRUE(VellicorProcess::waitFor([&] {
    return s.input->isActive(kResult) && s.input->focusedWindowName() == kResult;
  })) << "the result window did not get the keys once the browser was minimised";
  ASSERT_TRUE(minimise(s, kResult));
  ASSERT_TRUE(reopen(s, Reopen::TrayClick));
  EXPECT_TRUE(inFront(s, kResult));
  EXPECT_EQ(s.input->wmState(kBrowser), XTestDriver::WmState::Iconic);

  // Delete ends the result window; then the browser, the one left, comes back from its minimised
  // state, and Ctrl+W closes it.
  // A click that comes while the window is still settling after its restore is clicked again.
  bool deleted = false;
  for (int attempt = 0; attempt < 5 && !deleted; ++attempt) {
    const QRect result = s.input->windowGeometry(kResult);
    if (!result.isNull()) click(s, result, kResultHeight, kDelete);
    deleted = s.waitForNoWindow(kResult, 2000);
  }
  ASSERT_TRUE(deleted) << "Delete did not end the result window";
  ASSERT_TRUE(reopen(s, Reopen::SecondLaunch));
  EXPECT_TRUE(inFront(s, kBrowser));
  s.input->keyDown("Control_L");
  s.input->tap("w");
  s.input->keyUp("Control_L");
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->wmState(kBrowser) == XTestDriver::WmState::Missing; }));

  // With no window open, the tools window shows as before.
  ASSERT_TRUE(reopen(s, Reopen::TrayClick));
  EXPECT_TRUE(inFront(s, kTools));
}

// After two kills the crash reporter floats over the welcome window, which it covers wholly: the
// keyboard is the reporter's, so Escape cancels the report; then the welcome window, now in sight,
// takes the keys, and Return closes it, also once the focus has left its OK button.
TEST_F(FindableRun, TheCrashReporterOverTheWelcomeWindowHasTheKeyboard) {
  QFile file(s.xdg.supportFolder() + "/crash.log");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("Initializing: LoadPrefs\n");
  file.close();
  ASSERT_NO_FATAL_FAILURE(s.startOnDesktop({{"ShowSplash", "True"}}, false));
  ASSERT_FALSE(s.waitForWindow(kReporter).isNull());
  ASSERT_FALSE(s.waitForWindow(kWelcome).isNull());
  // The reporter stands over the whole of the welcome window.
  const QRect reporter = s.input->windowFrameGeometry(kReporter);
  const QRect welcome = s.input->windowFrameGeometry(kWelcome);
  ASSERT_TRUE(reporter.contains(welcome)) << "the welcome window is not covered; the case does not arise";
  EXPECT_TRUE(inFront(s, kReporter)) << "the keyboard is not with the window in sight";

  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForNoWindow(kReporter)) << "Escape did not reach the crash reporter";
  EXPECT_FALSE(s.input->windowGeometry(kWelcome).isNull()) << "Escape closed the hidden welcome window";
  ASSERT_TRUE(inFront(s, kWelcome));
  // Tab round the box and OK, back to the box: OK, the default button, keeps Return.
  s.input->tap("Tab");
  s.input->tap("Tab");
  s.input->tap("Return");
  EXPECT_TRUE(s.waitForNoWindow(kWelcome)) << "Return did not reach the welcome window";
}

namespace {
// A crash-report server on port 80 of a loopback address of its own: it refuses (not listening),
// answers every request with a status, or takes the request and closes without a word.
class ReportServer : public QObject {
public:
  enum class Answer { Refuse, ServerError, CloseSilently, Ok };

  explicit ReportServer(const QHostAddress& address) : address_(address) {
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* peer = server_.nextPendingConnection()) {
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer] {
          received += peer->readAll();
          // The whole request: the header and its body of Content-Length bytes.
          const int end = received.indexOf("\r\n\r\n");
          if (end < 0) return;
          const int length = received.mid(received.indexOf("Content-Length: ") + 16).split('\r').first().toInt();
          if (received.size() < end + 4 + length) return;
          ++requests;
          if (answer_ == Answer::ServerError) peer->write("HTTP/1.1 500 Internal Server Error\r\n\r\n");
          if (answer_ == Answer::Ok) peer->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
          peer->flush();
          peer->disconnectFromHost();
          received.clear();
        });
      }
    });
  }

  bool answer(Answer a) {
    answer_ = a;
    if (a == Answer::Refuse) {
      server_.close();
      return true;
    }
    return server_.isListening() || server_.listen(address_, 80);
  }

  QByteArray received;
  int requests = 0;

private:
  QHostAddress address_;
  QTcpServer server_;
  Answer answer_ = Answer::Refuse;
};
}  // namespace

// Report is the crash reporter's default button: Return presses it again after a failed report
// enabled it again, whatever the failure, and a report that goes through closes the window.
TEST_F(FindableRun, AfterAFailedReportReturnSendsAgain) {
  // An address of its own, so runs side by side do not meet on port 80.
  const QHostAddress address(QStringLiteral("127.0.%1.%2")
                                 .arg(QRandomGenerator::global()->bounded(1, 255))
                                 .arg(QRandomGenerator::global()->bounded(2, 255)));
  ReportServer server(address);
  QFile file(s.xdg.supportFolder() + "/crash.log");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("the last step before the crash\n");
  file.close();
  ASSERT_NO_FATAL_FAILURE(s.startOnDesktop({{"CrashReportServer", address.toString().toUtf8()}}, false));
  ASSERT_FALSE(s.waitForWindow(kReporter).isNull());
  ASSERT_TRUE(inFront(s, kReporter));

  const struct {
    const char* what;
    ReportServer::Answer answer;
  } failures[] = {
      {"refused", ReportServer::Answer::Refuse},
      {"server error", ReportServer::Answer::ServerError},
      {"closed without an answer", ReportServer::Answer::CloseSilently},
      {"refused once more", ReportServer::Answer::Refuse},
  };
  int failed = 0;
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    ASSERT_TRUE(server.answer(f.answer)) << "port 80 of " << address.toString().toStdString() << " is taken";
    s.input->tap("Return");
    ASSERT_TRUE(s.waitForLog("Failed transmitting crash report", ++failed)) << "Return sent no report";
    EXPECT_FALSE(s.input->windowGeometry(kReporter).isNull()) << "a failure closed the window";
    EXPECT_TRUE(inFront(s, kReporter));
  }
  const int requests = server.requests;
  ASSERT_TRUE(server.answer(ReportServer::Answer::Ok));
  s.input->tap("Return");
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return server.requests == requests + 1; })) << "Return sent no report";
  EXPECT_TRUE(s.waitForNoWindow(kReporter)) << "the sent report left the window open";
}

namespace {
// A shot by one of the hot keys, up to the moment its post-processing runs.
struct ShotRoad {
  const char* what;
  std::function<void(ProgramSession&)> take;
};

void regionByReturn(ProgramSession& s) {
  ASSERT_TRUE(s.tapUntilLogged("F6", "HandleKeyPress: 3"));
  ASSERT_TRUE(s.waitForOverlay());
  PlacePictures::drag(*s.input, {100, 100}, {400, 300});
  s.input->tap("Return");
}

void regionByDoublePress(ProgramSession& s) {
  ASSERT_TRUE(s.tapUntilLogged("F6", "HandleKeyPress: 3"));
  ASSERT_TRUE(s.waitForOverlay());
  PlacePictures::drag(*s.input, {100, 100}, {400, 300});
  // Past the drag's own press, then two presses within half a second.
  QThread::msleep(600);
  s.input->doubleClick(250, 200);
}

void fullScreen(ProgramSession& s) { ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2")); }

// Shift-F6, then a click on another program's window picks it.
void objectShot(ProgramSession& s) {
  // The monitor polls: a press it did not see is pressed again.
  const int picks = s.countLog("HandleKeyPress: 5");
  bool seen = false;
  for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
    s.input->keyDown("Shift_L");
    s.input->tap("F6", 200);
    s.input->keyUp("Shift_L");
    seen = s.waitForLog("HandleKeyPress: 5", picks + 1, 2000);
  }
  ASSERT_TRUE(seen) << "Shift-F6 was not taken";
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return s.input->keyboardGrabbedByOther(); })) << "no window pick";
  const QRect target = s.input->windowGeometry(QStringLiteral("target"));
  ASSERT_FALSE(target.isNull());
  s.input->click(target.center().x(), target.center().y());
}
}  // namespace

// The dialog a shot's post-processing opens, the print dialog or the save dialog, has the keyboard
// whichever hot key took the shot, and whatever window was active before: it is active, and Escape
// typed at once cancels it.
TEST_F(FindableRun, TheDialogAfterAShotHasTheKeyboardWhicheverKeyTookIt) {
  const QString home = s.xdg.root() + "/home";
  QDir().mkpath(home);
  const ShotRoad roads[] = {
      {"F6, accepted by Return", regionByReturn},
      {"F6, accepted by a double press", regionByDoublePress},
      {"F7", fullScreen},
      {"Shift-F6", objectShot},
  };
  // What the user worked in before the shot.
  enum class Before { OtherProgram, Browser };
  const struct {
    QByteArray postProcessing;
    QString dialog;
  } dialogs[] = {{"3", QStringLiteral("Save As")}, {"2", QStringLiteral("Print")}};
  QTemporaryDir out;
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.dialog.toStdString());
    ProgramSession run;
    run.setEnv(QStringLiteral("HOME"), home);
    run.setPrefs({{"PPFunction", d.postProcessing}, {"showcursor", "False"}, {"FadeDelay", "9"},
                  {"printsettings", "output=" + QFile::encodeName(out.filePath("shot.pdf"))}});
    ASSERT_TRUE(run.startWindowManager()) << run.windowManager->errors().constData();
    ASSERT_TRUE(run.startTray());
    ASSERT_TRUE(run.start()) << run.program->stderrText().constData();
    // Another program's window, for the object shot to pick.
    run.input->createKeyWindow(QRect(700, 600, 300, 200), QStringLiteral("target"));
    for (Before before : {Before::OtherProgram, Before::Browser}) {
      SCOPED_TRACE(before == Before::OtherProgram ? "another program's window active" : "the browser active");
      for (const ShotRoad& road : roads) {
        SCOPED_TRACE(road.what);
        if (before == Before::OtherProgram) {
          // A click there takes our windows' activation away (the plain window asks for none).
          run.input->click(850, 700);
          ASSERT_TRUE(VellicorProcess::waitFor([&] { return !run.input->isActive(kBrowser); }));
        } else if (!run.input->isActive(kBrowser)) {
          // The tools window's preview area shows the browser.
          const QRect tools = run.openToolsWindow();
          ASSERT_FALSE(tools.isNull()) << "no tools window";
          run.input->click(tools.left() + 180 + 70, tools.top() + 145 + 10);
          ASSERT_TRUE(inFront(run, kBrowser));
        }
        run.input->moveTo(5, 5);
        road.take(run);
        if (HasFatalFailure()) return;
        ASSERT_FALSE(run.waitForWindow(d.dialog).isNull()) << run.input->mappedWindowNames().join(", ").toStdString();
        EXPECT_TRUE(inFront(run, d.dialog)) << "the dialog opened without the keyboard";
        run.input->tap("Escape");
        ASSERT_TRUE(run.waitForNoWindow(d.dialog)) << "Escape did not reach the dialog";
      }
    }
    EXPECT_FALSE(QFileInfo::exists(out.filePath("shot.pdf"))) << "Escape printed";
  }
}
