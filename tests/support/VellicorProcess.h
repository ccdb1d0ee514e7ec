#pragma once
#include <QProcess>
#include <QString>
#include <functional>

class TempXdg;

// The built vellicor program, run as a child process against a test's display and folders.
class VellicorProcess {
public:
  VellicorProcess(const TempXdg& xdg, const QString& display);
  ~VellicorProcess();

  bool start();
  // Sets one environment variable for the next start.
  void setEnv(const QString& name, const QString& value);
  // Leaves one environment variable out at the next start.
  void unsetEnv(const QString& name);
  // Runs in the child between fork and exec at the next start: a resource limit, another user.
  // Only async-signal-safe calls belong there.
  void setChildSetup(const std::function<void()>& setup);
  // Runs this file instead of Program() at the next start: a copy away from the program's folders.
  void setProgram(const QString& path) { process_.setProgram(path); }
  // Signals the program and waits for it to end; true when it ended by itself in time.
  bool terminate(int signal = 15, int timeoutMs = 10000);
  void kill9();
  // As long as a start of the program may take on two busy cores: a second launch's whole life,
  // or the first one's start-up.
  static constexpr int kStartLimitMs = 30000;
  bool waitForExit(int timeoutMs = 10000);
  int exitCode() const { return process_.exitCode(); }
  bool running() const { return process_.state() != QProcess::NotRunning; }
  QByteArray stderrText();
  // The lines of standard error that are not the program's own words to its user ("vellicor: ..."):
  // a debug line, a toolkit's warning. A test that ran the program fails when there are any.
  QList<QByteArray> foreignStderrLines();
  // The start of the first sanitizer report in what the program wrote to stderr; empty when none.
  QByteArray sanitizerReport();
  // The program the tests run: VELLICOR_PROGRAM when set (the build with the sanitizers), else the
  // one built beside the tests.
  static QString Program();
  // True when the run says the program must be the build with the sanitizers (VELLICOR_EXPECT_SANITIZED,
  // set by the tests' --expect-sanitized): start() then fails the test unless the started process
  // holds their run-time libraries.
  static bool MustBeSanitized();
  qint64 pid() const { return process_.processId(); }

  // Polls cond every 20 ms, processing events, until it holds or timeoutMs passes.
  static bool waitFor(const std::function<bool()>& cond, int timeoutMs = 10000);
  // Ends a helper program (window manager, tray): SIGTERM, then SIGKILL after 5 s.
  static void endHelper(QProcess& helper);

private:
  // Waits until the started process has mapped the sanitizers' run-time libraries; empty when it
  // has, else why not.
  QString missingSanitizerRuntime();

  const TempXdg& xdg_;
  QString display_;
  QProcess process_;
  QByteArray stderr_;
};
