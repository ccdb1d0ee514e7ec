/*
 * Asks before shots are deleted. OK and Cancel write the answer into the browser's AllowDelete
 * before closing. The box writes "warndelete" on each toggle. ShowModal creates a dialog, gives it
 * to the test handler or runs it, then deletes it.
 */
#include "browser/wAskDelete.h"

#include "browser/wImageBrowser.h"
#include "shell/LocalizedStrings.h"
#include "shell/PreferenceManager.h"
#include "platform/dialogs/DialogKeys.h"
#include "platform/dialogs/LayoutTabOrder.h"
#include "platform/dialogs/PlacedControl.h"
#include "platform/dialogs/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
// Empty until SetHandler is called; each later ShowModal uses it.
wAskDelete::Handler handler;
}

wAskDelete::wAskDelete(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("wAskDelete"));
  setWindowTitle(LocalizedStrings::kDeleteImages());
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);  // no close box
  setFixedSize(487, 132);

  StaticText1 = PlacedControl(new QLabel(LocalizedStrings::kDeleteImages(), this), "StaticText1", 96, 14, 228, 20);
  QFont bold = StaticText1->font();
  bold.setBold(true);
  bold.setPixelSize(13);
  StaticText1->setFont(bold);
  // Lines in the help text are split by '\r'; turning them into '\n' lets the label break them.
  StaticText2 = PlacedControl(
      new QLabel(LocalizedStrings::kDeleteImageHelp().replace(QLatin1Char('\r'), QLatin1Char('\n')), this),
      "StaticText2", 96, 40, 365, 38);
  StaticText2->setWordWrap(true);
  PushButton1 = PlacedControl(new QPushButton(LocalizedStrings::kOK(), this), "PushButton1", 398, 92, 69, 20);
  // Return presses OK.
  PushButton1->setDefault(true);
  PushButton2 = PlacedControl(new QPushButton(LocalizedStrings::kCancel(), this), "PushButton2", 292, 92, 94, 20);
  // Focus on Cancel does not take over the default from OK.
  PushButton2->setAutoDefault(false);
  CheckBox1 = PlacedControl(new QCheckBox(LocalizedStrings::kWarnDelete(), this), "CheckBox1", 20, 93, 202, 18);
  // Unchecking stores the preference at once, so it holds even when the question is then
  // cancelled.
  CheckBox1->setChecked(true);

  connect(PushButton1, &QPushButton::clicked, this, &wAskDelete::PushButton1_Action);
  connect(PushButton2, &QPushButton::clicked, this, &wAskDelete::PushButton2_Action);
  connect(CheckBox1, &QCheckBox::toggled, this, &wAskDelete::CheckBox1_Action);
  DialogKeys::Install(this, PushButton2);
  LayoutTabOrder::Apply(this);
}

void wAskDelete::PushButton1_Action() {
  wImageBrowser()->AllowDelete = true;
  accept();
}

void wAskDelete::PushButton2_Action() {
  wImageBrowser()->AllowDelete = false;
  reject();
}

void wAskDelete::CheckBox1_Action() { PreferenceManager::SetPref(QStringLiteral("warndelete"), CheckBox1->isChecked()); }

void wAskDelete::ShowModal(QWidget* over) {
  // Owned by over's window, which takes it along should it go while the question waits: then
  // nothing is deleted.
  QPointer<wAskDelete> dialog = new wAskDelete(WindowPlacement::OwnerWindow(over));
  if (handler) {
    handler(*dialog);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    WindowPlacement::CentreOver(dialog, over);
    dialog->exec();
  }
  // The QPointer is null if the owner window already deleted the dialog, and deleting null does
  // nothing.
  delete dialog;
}

void wAskDelete::SetHandler(Handler h) { handler = std::move(h); }
