#include "hotkeys/wTools.h"

#include <QPointer>

wTools::wTools() {
  setObjectName(QStringLiteral("wTools"));
  setWindowTitle(QStringLiteral("Vellicor Tools"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  resize(300, 200);
}

class wTools* wTools() {
  static QPointer<class wTools> window;
  if (!window) window = new class wTools();
  return window;
}
