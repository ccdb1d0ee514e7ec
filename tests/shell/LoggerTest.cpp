#include "LogCapture.h"
#include "shell/Logger.h"
#include "support/TempXdg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

// The log's lines go to the log and never to standard error, and none is written after the close.
TEST(Logger, NothingIsWrittenAfterCloseLogger) {
  TempXdg xdg;
  LogCapture log(xdg);
  testing::internal::CaptureStderr();
  Logger::WriteDebugMessage("before closing");
  const QList<QByteArray> lines = log.lines();
  Logger::CloseLogger();
  Logger::WriteDebugMessage("after closing");
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, "");
  EXPECT_TRUE(lines.contains("before closing"));
  EXPECT_FALSE(QFileInfo::exists(Logger::logfile()));
  EXPECT_FALSE(QFileInfo::exists(Logger::pidfile()));
  QFile trashed(xdg.trashFiles() + "/crash.log");
  ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
  const QByteArray closed = trashed.readAll();
  EXPECT_TRUE(closed.contains("before closing"));
  EXPECT_FALSE(closed.contains("after closing"));
}

// A link at the crash marker's name, to nothing or to a file of the user's: the start neither
// writes through it nor makes what it names; the name holds the link still or a marker of its own.
TEST(Logger, TheStartNeverWritesTheCrashMarkerThroughALink) {
  const struct {
    const char* what;
    bool targetExists;
  } cases[] = {{"a link to nothing", false}, {"a link to the user's file", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempXdg xdg;
    xdg.applyToThisProcess();
    ASSERT_TRUE(QDir().mkpath(xdg.supportFolder()));
    ASSERT_TRUE(QDir().mkpath(xdg.root() + "/elsewhere"));
    const QString target = xdg.root() + "/elsewhere/notes";
    if (c.targetExists) {
      QFile f(target);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("the user's notes\n");
    }
    ASSERT_TRUE(QFile::link(target, Logger::pidfile()));

    Logger::InitializeLogger();
    const QFileInfo marker(Logger::pidfile());
    const QFileInfo targetInfo(target);
    Logger::Reset();

    EXPECT_EQ(targetInfo.exists(), c.targetExists);
    if (c.targetExists) {
      QFile f(target);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), QByteArray("the user's notes\n"));
    }
    if (marker.isSymLink()) {
      EXPECT_EQ(marker.symLinkTarget(), target);
    } else {
      EXPECT_TRUE(marker.isFile()) << "the name holds neither the link nor a marker";
    }
  }
}
