#include "LogCapture.h"
#include "shell/Logger.h"
#include "support/TempXdg.h"

#include <QFileInfo>

#include <gtest/gtest.h>

TEST(Logger, NothingIsWrittenAfterCloseLogger) {
  TempXdg xdg;
  LogCapture log(xdg);
  testing::internal::CaptureStderr();
  Logger::WriteDebugMessage("before closing");
  Logger::CloseLogger();
  Logger::WriteDebugMessage("after closing");
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_NE(written.find("before closing"), std::string::npos);
  EXPECT_EQ(written.find("after closing"), std::string::npos);
  EXPECT_FALSE(QFileInfo::exists(Logger::logfile()));
  EXPECT_FALSE(QFileInfo::exists(Logger::pidfile()));
}
