#include "prefs/wAbout.h"

#include "shell/MenuBar1.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

wAbout::wAbout() {
  setObjectName(QStringLiteral("wAbout"));
  setWindowTitle(QStringLiteral("About Vellicor"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  MenuBar1()->AttachTo(this);
  layout->addWidget(new QLabel(QStringLiteral("Vellicor " VELLICOR_VERSION), this));
}

class wAbout* wAbout() {
  static QPointer<class wAbout> window;
  if (!window) window = new class wAbout();
  return window;
}
