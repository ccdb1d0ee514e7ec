#include "hotkeys/Themes.h"
#include "shell/App.h"
#include "shell/LocalizedStrings.h"
#include "shell/Logger.h"
#include "platform/dialogs/MessageBoxes.h"
#include "support/TempXdg.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <sys/stat.h>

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

// A quit that comes while a dialog or message waits in a loop of its own ends that loop, but the
// program's objects (the hot-key monitor, the image cache) stay until every loop has returned:
// the code that opened the loop still runs on them once it returns.
TEST_F(AppFixture, AQuitInsideANestedLoopClosesOnlyOnceTheLoopsHaveReturned) {
  App app;
  app.Open();
  ASSERT_FALSE(app.HasQuit());
  bool closedInside = true, monitorInside = false, innerEnded = false;
  QTimer::singleShot(0, [&] {
    QEventLoop dialog;
    QTimer::singleShot(0, [&] { app.Quit(); });
    // Ends only because the quit ends it; the guard keeps a broken quit from hanging the test.
    QTimer::singleShot(5000, &dialog, [&] { dialog.exit(1); });
    innerEnded = dialog.exec() == 0;
    // Back in the caller of the dialog: nothing it uses is gone yet.
    closedInside = app.HasQuit();
    monitorInside = app.mytimer != nullptr;
    // A loop opened after the quit returns at once instead of waiting.
    QEventLoop later;
    QTimer::singleShot(5000, &later, [&] { later.exit(1); });
    EXPECT_NE(later.exec(), 1) << "a loop opened after the quit waited";
  });
  // A quit that never ends the loops must not hang the test.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
  guard.start(8000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(innerEnded);
  EXPECT_FALSE(closedInside) << "Close ran inside the loop that its caller still waits on";
  EXPECT_TRUE(monitorInside);
  EXPECT_TRUE(app.QuitRequested());
  // Once the outermost loop returned, main closes.
  app.Close();
  EXPECT_TRUE(app.HasQuit());
  EXPECT_EQ(app.mytimer, nullptr);
  EXPECT_FALSE(QFileInfo::exists(xdg.supportFolder() + "/pidfile"));
}

// Outside any loop (a step of start-up's own, a test) a quit closes at once.
TEST_F(AppFixture, AQuitOutsideAnyLoopClosesAtOnce) {
  App app;
  app.Open();
  ASSERT_FALSE(app.HasQuit());
  app.Quit();
  EXPECT_TRUE(app.HasQuit());
  EXPECT_EQ(app.mytimer, nullptr);
  // Asked for, not failed.
  EXPECT_EQ(app.ExitStatus(), 0);
}

// Every start-up step that cannot be done shows the one message and quits, and the process then
// ends with a failure status, not as a run that went well.
TEST_F(AppFixture, AStartThatCannotBeDoneEndsWithAFailureStatus) {
  const QString file = xdg.root() + "/a-file";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  QTemporaryDir noThemes;
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"the support folder cannot be made", [&] { qputenv("XDG_DATA_HOME", QFile::encodeName(file)); }},
      {"no theme is installed", [&] { Themes::SetBundleThemesFolder(noThemes.path()); }},
      {"the image cache folder cannot be made",
       [&] {
         ASSERT_TRUE(QDir().mkpath(xdg.supportFolder()));
         ASSERT_TRUE(QFile::copy(file, xdg.supportFolder() + "/Image Cache"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    messages.clear();
    c.plant();
    App app;
    app.Open();
    EXPECT_TRUE(app.HasQuit());
    EXPECT_EQ(messages, QStringList{LocalizedStrings::kInitializationError()});
    EXPECT_EQ(app.ExitStatus(), App::kFailureStatus);
    TearDown();
    QFile::remove(xdg.supportFolder() + "/Image Cache");
  }
}

// The preferences folder and the support folder, when start-up makes them, are private to the user
// with every missing folder above them, before any dialog can make them otherwise; a folder that
// was there keeps its mode.
TEST_F(AppFixture, StartUpMakesMissingUserFoldersPrivateAndLeavesFoldersThereAsTheyWere) {
  const auto mode = [](const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
  };
  const struct {
    const char* what;
    mode_t there;  // the mode of the folders already there; 0: none is
  } cases[] = {{"nothing there", 0}, {"folders readable by all", 0755}, {"folders shared with the group", 0770}};
  const mode_t umaskBefore = ::umask(022);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const QString above = xdg.root() + "/case-" + QString::number(++n);
    const QString config = above + "/config", data = above + "/share";
    if (c.there != 0) {
      for (const QString& folder : {above, config, data}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(folder).constData(), c.there);
      }
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    {
      App app;
      app.Open();
      ASSERT_FALSE(app.HasQuit()) << messages.join("; ").toStdString();
      const mode_t expected = c.there != 0 ? c.there : mode_t(0700);
      EXPECT_EQ(mode(above), expected);
      EXPECT_EQ(mode(config), expected);
      EXPECT_EQ(mode(data), expected);
      // Made by start-up in every case.
      EXPECT_EQ(mode(data + "/Vellicor"), mode_t(0700));
      app.Close();
    }
    TearDown();
  }
  ::umask(umaskBefore);
}
