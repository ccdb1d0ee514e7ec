#include "prefs/wPreferences.h"

#include "hotkeys/keymonitor.h"
#include "hotkeys/wTools.h"
#include "shell/App.h"
#include "shell/MenuBar1.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"

#include <QCloseEvent>
#include <QPointer>
#include <QVBoxLayout>

wPreferences::wPreferences() {
  setObjectName(QStringLiteral("wPreferences"));
  setWindowTitle(QStringLiteral("Preferences"));
  setAttribute(Qt::WA_DeleteOnClose);
  new QVBoxLayout(this);
  MenuBar1()->AttachTo(this);
  resize(480, 360);
  Open();
}

void wPreferences::Open() {
  if (RunTools::AppState() == 1) {
    wTools()->hide();
    wTools()->close();
  }
  RunTools::SetAppState(2);
  if (App* a = TheApp(); a && a->mytimer) {
    a->mytimer->SetMode(0);
    // The Keys page must receive the hot keys themselves.
    a->mytimer->ReleaseHotKeys();
  }
}

void wPreferences::Close() {
  RunTools::SetAppState(0);
  PreferenceManager::SavePrefs();
  if (App* a = TheApp(); a && a->mytimer) {
    // The combinations may have changed.
    a->mytimer->GrabHotKeys();
    a->mytimer->SetMode(2);
  }
}

void wPreferences::closeEvent(QCloseEvent* event) {
  Close();
  event->accept();
}

class wPreferences* wPreferences() {
  static QPointer<class wPreferences> window;
  if (!window) window = new class wPreferences();
  return window;
}
