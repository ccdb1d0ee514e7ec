#include "hotkeys/Themes.h"
#include "shell/App.h"
#include "shell/LocalizedStrings.h"
#include "shell/Logger.h"
#include "platform/dialogs/MessageBoxes.h"
#include "support/TempXdg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {
class AppFixture : public ::testing::Test {
protected:
  void SetUp() override {
    xdg.applyToThisProcess();
    Logger::Reset();
    // Start-up needs a theme; the test program has none beside it.
    Themes::SetBundleThemesFolder(QStringLiteral(VELLICOR_SOURCE_DIR "/resources/Themes"));
    MessageBoxes::SetHandler([this](const QString& text) { messages << text; });
  }
  void TearDown() override {
    Themes::SetBundleThemesFolder(QString());
    MessageBoxes::SetHandler({});
    Logger::Reset();
  }

  TempXdg xdg;
  QStringList messages;
};
}  // namespace

TEST_F(AppFixture, SupportFolderIsCreatedAgainAfterBeingDeleted) {
  const QString folder = App::SupportFolder();
  EXPECT_EQ(folder, xdg.supportFolder());
  ASSERT_TRUE(QDir(folder).exists());
  ASSERT_TRUE(QDir(folder).removeRecursively());
  EXPECT_TRUE(QDir(App::SupportFolder()).exists());
  EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

TEST_F(AppFixture, QuitInsideStartUpStopsTheLaterStepsAndStillCloses) {
  // A plain file where the data folder should be: the support folder cannot be made.
  const QString blocker = xdg.root() + "/not-a-folder";
  QFile f(blocker);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  qputenv("XDG_DATA_HOME", blocker.toUtf8());

  App app;
  app.Open();
  EXPECT_TRUE(app.HasQuit());
  EXPECT_EQ(messages, QStringList{LocalizedStrings::kInitializationError()});
  // Neither the timer step nor the preferences step ran, so Close saved nothing.
  EXPECT_EQ(app.mytimer, nullptr);
  EXPECT_FALSE(QFileInfo::exists(xdg.config() + "/Vellicor Prefs"));
}

TEST_F(AppFixture, CloseRunsOnceAndRemovesTheMarker) {
  App app;
  app.Open();
  ASSERT_FALSE(app.HasQuit());
  EXPECT_TRUE(QFileInfo::exists(xdg.supportFolder() + "/pidfile"));
  EXPECT_NE(app.mytimer, nullptr);
  app.Close();
  app.Close();
  EXPECT_EQ(app.mytimer, nullptr);
  EXPECT_FALSE(QFileInfo::exists(xdg.supportFolder() + "/pidfile"));
}
