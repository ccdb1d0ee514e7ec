/*
 * Builds the restart prompt, a dialog of fixed size 487 by 132 with a bold heading, a wrapped
 * warning, a checkbox that starts ticked, and Cancel and Quit buttons. Quit shows the program's
 * folder first if the box is ticked, then asks the app to quit. Cancel and Escape both end in
 * QDialog::reject. The texts are fitted only after all the controls exist, and the tab order is
 * applied last.
 */
#include "prefs/wAskQuit.h"

#include "platform/desktop/FileManager.h"
#include "platform/dialogs/FittedText.h"
#include "platform/dialogs/DialogKeys.h"
#include "platform/dialogs/LayoutTabOrder.h"
#include "platform/dialogs/ProgramWindows.h"
#include "platform/dialogs/WindowPlacement.h"
#include "shell/App.h"
#include "shell/LocalizedStrings.h"
#include "shell/StartupSettings.h"
#include "platform/dialogs/PlacedControl.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

wAskQuit::wAskQuit() {
  setObjectName(QStringLiteral("wAskQuit"));
  setWindowTitle(LocalizedStrings::kAskQuit());
  // The flags leave out the close button, so the prompt can only be answered with a button or
  // Escape.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(487, 132);

  auto* heading = PlacedControl(new QLabel(LocalizedStrings::kAskQuit(), this), "StaticText2", 105, 14, 295, 20);
  QFont bold = heading->font();
  bold.setBold(true);
  bold.setPixelSize(13);
  heading->setFont(bold);
  auto* warning = PlacedControl(new QLabel(LocalizedStrings::kQuitWarning(), this), "StaticText1", 105, 46, 362, 40);
  warning->setWordWrap(true);
  CheckBox1 = PlacedControl(new QCheckBox(LocalizedStrings::kShowFolderOnQuit(), this), "CheckBox1", 20, 92, 233, 20);
  CheckBox1->setChecked(true);
  PushButton2 = PlacedControl(new QPushButton(LocalizedStrings::kCancel(), this), "PushButton2", 317, 92, 69, 20);
  PushButton2->setAutoDefault(false);
  PushButton1 = PlacedControl(new QPushButton(LocalizedStrings::kQuit(), this), "PushButton1", 398, 92, 69, 20);
  // Quit is the default button, so Return quits. Cancel's auto-default is off, so giving Cancel
  // the focus does not make it take Return.
  PushButton1->setDefault(true);
  connect(PushButton1, &QPushButton::clicked, this, &wAskQuit::PushButton1_Action);
  FittedText::Fit(heading);
  FittedText::Fit(warning);
  for (QAbstractButton* button : {static_cast<QAbstractButton*>(CheckBox1), static_cast<QAbstractButton*>(PushButton1),
                                  static_cast<QAbstractButton*>(PushButton2)})
    FittedText::Fit(button);
  connect(PushButton2, &QPushButton::clicked, this, &wAskQuit::PushButton2_Action);
  DialogKeys::Install(this, PushButton2);
  // This comes after every control is made and fitted, so the order it applies covers all of them.
  LayoutTabOrder::Apply(this);
}

void wAskQuit::Show() {
  // The prompt is centred again each time it is shown, not only when it is created.
  WindowPlacement::CentreOnMainScreen(this);
  ShowInFront(this);
}

void wAskQuit::PushButton1_Action() {
  // The folder is shown before the quit request. If there is no app, the folder is still shown and
  // nothing quits.
  if (CheckBox1->isChecked()) FileManager::ShowFolder(StartupSettings::ProgramFolder());
  if (App* app = TheApp()) app->QuitAsked();
}

// QDialog's own closing: close() here would run reject() again through the close event.
void wAskQuit::PushButton2_Action() { QDialog::reject(); }

class wAskQuit* wAskQuit() {
  return OneWindow<class wAskQuit>();
}
