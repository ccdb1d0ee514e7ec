#include "shell/App.h"

#include "capture/GlobalCapture.h"
#include "hotkeys/Themes.h"
#include "hotkeys/keymonitor.h"
#include "hotkeys/wTools.h"
#include "platform/desktop/Descriptor.h"
#include "platform/desktop/FrontProcess.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/desktop/UserFolders.h"
#include "platform/StandardError.h"
#include "platform/ValueText.h"
#include "platform/dialogs/WindowList.h"
#include "browser/wImageBrowser.h"
#include "movie/MovieManager.h"
#include "prefs/wAbout.h"
#include "prefs/wPreferences.h"
#include "prefs/wSplash.h"
#include "shell/LocalizedStrings.h"
#include "shell/Logger.h"
#include "shell/MenuBar1.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <exception>

namespace {
App* instance = nullptr;

// Runs one shut-down step; a failure in it must not keep the later steps from running.
template <typename Step>
void runStep(const char* name, Step step) {
  try {
    step();
  } catch (const std::exception& e) {
    RunTools::DebugWrite(QStringLiteral("Close: %1 failed: %2").arg(name, e.what()));
  } catch (...) {
    RunTools::DebugWrite(QStringLiteral("Close: %1 failed").arg(name));
  }
}
}  // namespace

App* TheApp() { return instance; }

QString App::ShortVersion() { return QStringLiteral(VELLICOR_VERSION); }

int App::NonReleaseVersion() { return VELLICOR_BUILD_NUMBER; }

App::App() {
  instance = this;
  // Close Window, Minimize Window and bringing us forward act on the window activated last.
  WindowList::Track();
  // The menu bar is built and the application's command handlers installed before Open.
  class MenuBar1* menus = MenuBar1();
  menus->SetApplicationRules([this] { EnableMenuItems(); });
  menus->SetHandler(QStringLiteral("WindowCloseWindow"), [this] { return WindowCloseWindow_Action(); });
  menus->SetHandler(QStringLiteral("FileShowCaptureWindow"), [] {
    GlobalCapture::ShowToolsWindow(QStringLiteral("Menu Item"));
    return false;
  });
  menus->SetHandler(QStringLiteral("FileShowPreviewWindow"), [] {
    wImageBrowser()->Show();
    return false;
  });
  menus->SetHandler(QStringLiteral("AppleAboutVellicor"), [] {
    wAbout()->Show();
    return false;
  });
  menus->SetHandler(QStringLiteral("ApplePreferences"), [] {
    wPreferences()->Show();
    return false;
  });
  menus->SetHandler(QStringLiteral("WindowMinimizeWindow"), [] {
    if (QWidget* front = WindowList::Front()) front->showMinimized();
    return false;
  });
  // The Quit item quits through Close, like every other quit.
  menus->SetHandler(QStringLiteral("FileQuit"), [this] {
    QuitAsked();
    return true;
  });
}

bool App::WindowCloseWindow_Action() {
  if (RunTools::AppState() == 3) return true;
  if (QWidget* front = WindowList::Front()) {
    front->close();
    MenuBar1()->Refresh();
  }
  return false;
}

App::~App() {
  // The menus outlive this object; they must not call into it afterwards.
  class MenuBar1* menus = MenuBar1();
  menus->SetApplicationRules({});
  for (const char* item : {"WindowCloseWindow", "FileShowCaptureWindow", "FileShowPreviewWindow", "AppleAboutVellicor",
                           "ApplePreferences", "WindowMinimizeWindow", "FileQuit"})
    menus->SetHandler(QString::fromLatin1(item), {});
  if (instance == this) instance = nullptr;
  delete mytimer;
}

void App::Open() {
  opening_ = true;
  // Each step may ask to quit; then start-up stops and Close runs.
  auto step = [this](const char* logLine, auto&& fn) {
    if (quitRequested_) return;
    if (logLine) Logger::WriteDebugMessage(QString::fromLatin1(logLine));
    fn();
  };
  step(nullptr, [] { Logger::InitializeLogger(); });
  step("Initializing: Launch_Globals", [this] { Launch_Globals(); });
  // The preferences folder is made private now, as the desktop's rules ask: the toolkit's dialogs
  // keep their own state there and would make it readable by all, were they first.
  step(nullptr, [] { PreferenceManager::MakePrefsFolder(); });
  step("Initializing: LoadPrefs", [] { PreferenceManager::LoadPrefs(); });
  // After the preferences, which name the scratch folder.
  step(nullptr, [] { MovieManager::RemoveLeftovers(); });
  step("Initializing: LoadThemes", [] { Themes::LoadThemes(); });
  step("Initializing: Launch_Timer", [this] { Launch_Timer(); });
  step("Initializing: GlobalCapture", [] { GlobalCapture::InitGlobalCapture(); });
  step(nullptr, [] { MenuBar1()->Refresh(); });
  step(nullptr, [] {
    if (ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("ShowSplash")))) wSplash()->Show();
  });
  opening_ = false;
  if (quitRequested_) {
    Close();
    return;
  }
  // Once the event loop runs: start-up itself does not wait for it.
  QTimer::singleShot(0, [] {
    GlobalCapture::PrepareFirstShot();
    wImageBrowser::PrepareNewestRows();
  });
}

void App::Close() {
  if (closed_) return;
  closed_ = true;
  runStep("SavePrefs", [] { PreferenceManager::SavePrefs(); });
  // Nobody is left to ask: an unsaved recording goes as Delete would, so its frames do not stay on disk.
  runStep("Recording", [] { MovieManager::DiscardUnsaved(); });
  runStep("timer", [this] {
    if (mytimer) {
      mytimer->SetMode(0);
      delete mytimer;
      mytimer = nullptr;
    }
  });
  runStep("GlobalCache", [] { GlobalCapture::ReleaseGlobalCache(); });
  runStep("CloseLogger", [] { Logger::CloseLogger(); });
}

void App::Quit() {
  if (closed_) return;
  const bool asked = quitRequested_;
  quitRequested_ = true;
  // Every running loop ends now, a dialog's or a message's first, and any loop started later
  // returns at once, so the quit waits for no click.
  if (!asked) {
    RunTools::DebugWrite(QStringLiteral("Quit requested"));
    QCoreApplication::exit(exitStatus_);
  }
  // Nothing is torn down from inside a loop: whoever opened it still runs once it returns and
  // uses what Close deletes. Start-up closes after its current step; main closes once the
  // outermost loop has returned.
  if (opening_ || QThread::currentThread()->loopLevel() > 0) return;
  Close();
}

void App::QuitFailing() {
  exitStatus_ = kFailureStatus;
  Quit();
}

void App::TellWhy(const QString& text) { StandardError::Tell(text); }

void App::QuitAsked() {
  if (closed_ || !MovieManager::CloseResultWindows()) return;
  Quit();
}

void App::Activate() { AppIsFront = true; }

void App::Deactivate() { AppIsFront = false; }

void App::EnableMenuItems() {
  ApplePreferences()->setEnabled(true);
  AppleAboutVellicor()->setEnabled(true);
  FileShowCaptureWindow()->setEnabled(true);
  FileShowPreviewWindow()->setEnabled(true);
  const bool anyWindow = WindowList::Count() > 0;
  WindowCloseWindow()->setEnabled(anyWindow);
  WindowMinimizeWindow()->setEnabled(anyWindow);
}

bool App::HandleAppleEvent(const QString& eventClass, const QString& eventID) {
  if (!ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("EnableDockClick")))) return false;
  if (eventClass != QLatin1String("aevt") || eventID != QLatin1String("rapp")) return false;
  // A region selection holds the screen and the keyboard until it ends.
  if (RunTools::AppState() == 3) return false;
  // As a click on a running program's icon does on a desktop: its front window comes back, also
  // from the minimised state, where nothing else of ours would find it.
  if (!FrontProcess::Reopen()) wTools()->Show();
  return false;
}

void App::Launch_Globals() {
  const QString folder = SupportFolder();
  if (QDir(folder).exists()) return;
  UserFolders::Failure failure;
  if (UserFolders::MakeFolder(folder, &failure)) return;
  Logger::WriteDebugMessage(QStringLiteral("Could not create SupportFolder"));
  // The box only says that start-up failed; a terminal is told which folder, and why.
  QString why = QStringLiteral("the support folder \"%1\" cannot be made").arg(QDir::toNativeSeparators(folder));
  if (!failure.step.isEmpty() && failure.step != folder)
    why += QStringLiteral(": \"%1\" cannot be made").arg(QDir::toNativeSeparators(failure.step));
  if (failure.error != 0) why += QStringLiteral(" (%1)").arg(Descriptor::ErrorText(failure.error));
  TellWhy(why + QStringLiteral("; Vellicor keeps its files there and cannot start."));
  MessageBoxes::Show(LocalizedStrings::kInitializationError());
  QuitFailing();
}

void App::Launch_Timer() {
  delete mytimer;
  mytimer = new keymonitor();
  mytimer->SetPeriod(50);
  mytimer->SetMode(2);
}

QString App::SupportFolder() {
  const QString path = UserFolders::ApplicationData() + "/Vellicor";
  // Private, with any data folder missing on the way, as the desktop's rules ask.
  if (!QFileInfo::exists(path)) UserFolders::MakeFolder(path);
  return path;
}

void App::BringToFront() { FrontProcess::BringToFront(); }
