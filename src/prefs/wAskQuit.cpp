#include "prefs/wAskQuit.h"

#include "platform/FileManager.h"
#include "shell/App.h"
#include "shell/LocalizedStrings.h"
#include "shell/StartupSettings.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

wAskQuit::wAskQuit() {
  setObjectName(QStringLiteral("wAskQuit"));
  setWindowTitle(LocalizedStrings::kAskQuit());
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(487, 132);

  auto* heading = new QLabel(LocalizedStrings::kAskQuit(), this);
  heading->setObjectName(QStringLiteral("StaticText2"));
  heading->setGeometry(105, 14, 295, 20);
  QFont bold = heading->font();
  bold.setBold(true);
  bold.setPointSize(13);
  heading->setFont(bold);
  auto* warning = new QLabel(LocalizedStrings::kQuitWarning(), this);
  warning->setObjectName(QStringLiteral("StaticText1"));
  warning->setGeometry(105, 46, 362, 40);
  warning->setWordWrap(true);
  CheckBox1 = new QCheckBox(LocalizedStrings::kShowFolderOnQuit(), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(20, 92, 233, 20);
  CheckBox1->setChecked(true);
  PushButton2 = new QPushButton(LocalizedStrings::kCancel(), this);
  PushButton2->setObjectName(QStringLiteral("PushButton2"));
  PushButton2->setGeometry(317, 92, 69, 20);
  PushButton2->setAutoDefault(false);
  PushButton1 = new QPushButton(LocalizedStrings::kQuit(), this);
  PushButton1->setObjectName(QStringLiteral("PushButton1"));
  PushButton1->setGeometry(398, 92, 69, 20);
  PushButton1->setDefault(true);
  connect(PushButton1, &QPushButton::clicked, this, &wAskQuit::PushButton1_Action);
  connect(PushButton2, &QPushButton::clicked, this, &wAskQuit::PushButton2_Action);
}

void wAskQuit::Show() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
  show();
  raise();
  activateWindow();
}

void wAskQuit::PushButton1_Action() {
  if (CheckBox1->isChecked()) FileManager::ShowFolder(StartupSettings::ProgramFolder());
  if (App* app = TheApp()) app->Quit();
}

// QDialog's own closing: close() here would run reject() again through the close event.
void wAskQuit::PushButton2_Action() { QDialog::reject(); }

class wAskQuit* wAskQuit() {
  static QPointer<class wAskQuit> window;
  if (!window) window = new class wAskQuit();
  return window;
}
