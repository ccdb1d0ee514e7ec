#include "prefs/wSplash.h"

#include "platform/ValueText.h"
#include "shell/PreferenceManager.h"

#include "shell/LocalizedStrings.h"
#include "shell/MenuBar1.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

wSplash::wSplash() {
  setObjectName(QStringLiteral("wSplash"));
  setWindowTitle(LocalizedStrings::kFirstRun());
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  MenuBar1()->AttachTo(this);
  CheckBox1 = new QCheckBox(LocalizedStrings::kShowAtLaunch(), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setChecked(ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("ShowSplash"))));
  connect(CheckBox1, &QCheckBox::toggled, this,
          [](bool on) { PreferenceManager::SetPref(QStringLiteral("ShowSplash"), on); });
  PushButton1 = new QPushButton(LocalizedStrings::kOK(), this);
  PushButton1->setObjectName(QStringLiteral("PushButton1"));
  connect(PushButton1, &QPushButton::clicked, this, &QWidget::close);
  layout->addWidget(CheckBox1);
  layout->addWidget(PushButton1);
}

class wSplash* wSplash() {
  static QPointer<class wSplash> window;
  if (!window) window = new class wSplash();
  return window;
}
