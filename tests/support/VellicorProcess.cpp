/*
 * Runs the built program as a child process with a test's XDG environment and display, and gathers
 * its standard error across reads. start() launches it and, when the run demands the sanitized
 * build, polls the process's memory map for the sanitizer run-time libraries, killing it and
 * failing the test when they never show. stderrText() appends into stderr_, so foreignStderrLines,
 * sanitizerReport and the destructor all see everything read so far. Static helpers poll a
 * condition while processing events and end helper programs.
 */
#include "support/VellicorProcess.h"

#include "support/TempXdg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

VellicorProcess::VellicorProcess(const TempXdg& xdg, const QString& display) : xdg_(xdg), display_(display) {
  process_.setProcessEnvironment(xdg_.environment(display_));
  process_.setProgram(Program());
  process_.setProcessChannelMode(QProcess::SeparateChannels);
}

VellicorProcess::~VellicorProcess() {
  if (running()) kill9();
  // Whatever road a run took, standard error holds nothing but what the program tells its user.
  if (::testing::UnitTest::GetInstance()->current_test_info() == nullptr) return;
  // Only reached while a test runs, so the failure is charged to that test; the report is cut to
  // 4000 bytes.
  const QList<QByteArray> foreign = foreignStderrLines();
  if (!foreign.isEmpty())
    ADD_FAILURE() << "standard error holds more than the program's own words:\n"
                  << foreign.join('\n').left(4000).constData();
}

QList<QByteArray> VellicorProcess::foreignStderrLines() {
  QList<QByteArray> foreign;
  // Empty pieces, such as the one after a trailing newline, are skipped: "vellicor: no
  // file\nwarning\n" yields one foreign line.
  for (const QByteArray& line : stderrText().split('\n'))
    if (!line.isEmpty() && !line.startsWith("vellicor: ")) foreign << line;
  return foreign;
}

QString VellicorProcess::Program() {
  const QString other = qEnvironmentVariable("VELLICOR_PROGRAM");
  return other.isEmpty() ? QStringLiteral(VELLICOR_BINARY) : other;
}

bool VellicorProcess::MustBeSanitized() { return !qEnvironmentVariableIsEmpty("VELLICOR_EXPECT_SANITIZED"); }

QString VellicorProcess::missingSanitizerRuntime() {
  // The build with the sanitizers links their run-time libraries as shared ones (GCC's default);
  // the loader maps them just after the start, so they may take a moment to show.
  const QString maps = QStringLiteral("/proc/%1/maps").arg(process_.processId());
  QStringList missing;
  QElapsedTimer clock;
  clock.start();
  do {
    QFile file(maps);
    // The file is read afresh each round, every 20 ms for up to 5 s; a failed open means the
    // process is gone.
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("it ended before its memory map could be read");
    const QByteArray text = file.readAll();
    missing.clear();
    // The leading slash makes the match start at a file name; runtime + 1 drops it for the
    // message, e.g. "libasan.so and libubsan.so".
    for (const char* runtime : {"/libasan.so", "/libubsan.so"})
      if (!text.contains(runtime)) missing << QString::fromLatin1(runtime + 1);
    if (missing.isEmpty()) return QString();
    QThread::msleep(20);
  } while (clock.elapsed() < 5000);
  return QStringLiteral("its process has no %1 mapped").arg(missing.join(QStringLiteral(" and ")));
}

QByteArray VellicorProcess::sanitizerReport() {
  const QByteArray text = stderrText();
  // The first lines of an AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer report.
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error: "}) {
    const qsizetype at = text.indexOf(mark);
    // Starts at the line holding the mark; on the first line lastIndexOf gives -1, so the start is
    // 0. Marks are tried in order, so an AddressSanitizer report wins over an earlier runtime
    // error.
    if (at >= 0) return text.mid(std::max<qsizetype>(0, text.lastIndexOf('\n', at) + 1), 4000);
  }
  return QByteArray();
}

void VellicorProcess::setEnv(const QString& name, const QString& value) {
  // processEnvironment() returns a copy, so it is changed and set back whole.
  QProcessEnvironment env = process_.processEnvironment();
  env.insert(name, value);
  process_.setProcessEnvironment(env);
}

void VellicorProcess::unsetEnv(const QString& name) {
  QProcessEnvironment env = process_.processEnvironment();
  env.remove(name);
  process_.setProcessEnvironment(env);
}

void VellicorProcess::setChildSetup(const std::function<void()>& setup) { process_.setChildProcessModifier(setup); }

bool VellicorProcess::start() {
  process_.start();
  if (!process_.waitForStarted(10000)) return false;
  if (!MustBeSanitized()) return true;
  const QString missing = missingSanitizerRuntime();
  if (missing.isEmpty()) return true;
  // A sanitized run of a plain build would pass without checking anything.
  ADD_FAILURE() << "this run must start the build with the sanitizers, but " << process_.program().toStdString()
                << " is not it: " << missing.toStdString() << " (set VELLICOR_PROGRAM to that build)";
  kill9();
  return false;
}

bool VellicorProcess::terminate(int sig, int timeoutMs) {
  if (!running()) return true;
  ::kill(pid_t(process_.processId()), sig);
  return waitForExit(timeoutMs);
}

void VellicorProcess::kill9() {
  process_.kill();
  process_.waitForFinished(5000);
}

bool VellicorProcess::waitForExit(int timeoutMs) {
  // The state is checked first because waitForFinished returns false for a process that is not
  // running.
  return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
}

QByteArray VellicorProcess::stderrText() {
  // A process never started has nothing to read, and reading it would warn.
  if (process_.isOpen()) stderr_ += process_.readAllStandardError();
  return stderr_;
}

bool VellicorProcess::waitFor(const std::function<bool()>& cond, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!cond()) {
    // cond is always tried before the clock, so with a timeout of 0 a condition that already holds
    // still gives true.
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(20);
  }
  return true;
}

void VellicorProcess::endHelper(QProcess& helper) {
  if (helper.state() == QProcess::NotRunning) return;
  helper.terminate();
  if (!helper.waitForFinished(5000)) {
    helper.kill();
    helper.waitForFinished(5000);
  }
}
