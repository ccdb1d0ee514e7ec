#include "shell/App.h"

#include "capture/GlobalCapture.h"
#include "hotkeys/Themes.h"
#include "hotkeys/keymonitor.h"
#include "hotkeys/wTools.h"
#include "platform/FrontProcess.h"
#include "platform/MessageBoxes.h"
#include "platform/SpecialFolders.h"
#include "platform/WindowList.h"
#include "prefs/wSplash.h"
#include "shell/LocalizedStrings.h"
#include "shell/Logger.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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

App::App() { instance = this; }

App::~App() {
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
  step("Initializing: LoadPrefs", [] { PreferenceManager::LoadPrefs(); });
  step("Initializing: LoadThemes", [] { Themes::LoadThemes(); });
  step("Initializing: Launch_Timer", [this] { Launch_Timer(); });
  step("Initializing: GlobalCapture", [] { GlobalCapture::InitGlobalCapture(); });
  step(nullptr, [this] { EnableMenuItems(); });
  step(nullptr, [] {
    if (PreferenceManager::GetPref(QStringLiteral("ShowSplash")).toBool()) wSplash()->Show();
  });
  opening_ = false;
  if (quitRequested_) Close();
}

void App::Close() {
  if (closed_) return;
  closed_ = true;
  runStep("SavePrefs", [] { PreferenceManager::SavePrefs(); });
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
  if (opening_) {
    quitRequested_ = true;
    return;
  }
  Close();
  QCoreApplication::exit(0);
}

void App::Activate() { AppIsFront = true; }

void App::Deactivate() { AppIsFront = false; }

void App::EnableMenuItems() {}

bool App::HandleAppleEvent(const QString& eventClass, const QString& eventID) {
  if (!PreferenceManager::GetPref(QStringLiteral("EnableDockClick")).toBool()) return false;
  if (eventClass == QLatin1String("aevt") && eventID == QLatin1String("rapp") && WindowList::Count() == 0)
    wTools()->Show();
  return false;
}

void App::Launch_Globals() {
  QDir folder(SupportFolder());
  if (folder.exists()) return;
  QDir().mkpath(folder.path());
  if (!folder.exists()) {
    Logger::WriteDebugMessage(QStringLiteral("Could not create SupportFolder"));
    MessageBoxes::Show(LocalizedStrings::kInitializationError());
    Quit();
  }
}

void App::Launch_Timer() {
  delete mytimer;
  mytimer = new keymonitor();
  mytimer->SetPeriod(50);
  mytimer->SetMode(2);
}

QString App::SupportFolder() {
  const QString path = SpecialFolders::ApplicationData() + "/Vellicor";
  if (!QFileInfo::exists(path)) QDir().mkpath(path);
  return path;
}

void App::BringToFront() { FrontProcess::BringToFront(); }
