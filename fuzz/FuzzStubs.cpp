// The few program services the fuzzed readers call, without the rest of the program:
// logging and message boxes go nowhere, the keyboard is a fake, the support folder is fixed.
#include "capture/GlobalCapture.h"
#include "support/FakeKeyboard.h"
#include "platform/dialogs/MessageBoxes.h"
#include "shell/App.h"
#include "shell/RunTools.h"

#include <QDir>

namespace GlobalCapture {
KeyCombo* key_invoke = nullptr;
KeyCombo* key_screenshot = nullptr;
KeyCombo* key_captureRegion = nullptr;
KeyCombo* key_objects = nullptr;
}  // namespace GlobalCapture

namespace RunTools {
void DebugWrite(const QString&) {}
}  // namespace RunTools

void MessageBoxes::Show(const QString&, QWidget*) {}

namespace {
Keyboard* current = nullptr;
}

Keyboard& Keyboard::Current() {
  static FakeKeyboard none;
  return current ? *current : none;
}

void Keyboard::SetCurrent(Keyboard* keyboard) { current = keyboard; }

QString App::SupportFolder() { return QDir::tempPath() + QStringLiteral("/vellicor-fuzz-support"); }
void App::TellWhy(const QString&) {}
