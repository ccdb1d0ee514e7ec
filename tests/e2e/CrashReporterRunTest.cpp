#include "support/ProgramSession.h"

#include <QFile>

#include <gtest/gtest.h>

// After two runs in a row that ended without quitting, the next start shows the last run's log
// in the crash reporter, moves the log to the Trash, and Escape in the window cancels the report.
TEST(CrashReporterRun, TheLogOfTwoCrashesIsShownAndEscapeCancels) {
  ProgramSession s;
  // The marker of a run that did not quit, and the log that run kept because the one before it
  // did not quit either.
  const QByteArray log("Initializing: LoadPrefs\nthe last step before the crash \xc3\xa9\n");
  QFile file(s.xdg.supportFolder() + "/crash.log");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(log);
  file.close();
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();

  const QRect window = s.waitForWindow(QStringLiteral("Report Crash"));
  ASSERT_FALSE(window.isNull()) << "no crash reporter after two crashes";
  QFile trashed(s.xdg.trashFiles() + "/crash.log");
  ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
  EXPECT_EQ(trashed.readAll(), log);

  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Report Crash")));
  s.input->tap("Escape");
  EXPECT_TRUE(s.waitForNoWindow(QStringLiteral("Report Crash"))) << "Escape left the crash reporter open";
  EXPECT_TRUE(s.program->running());
}
