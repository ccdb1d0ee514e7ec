#include "movie/wMovieSetup.h"

#include <QPointer>

wMovieSetup::wMovieSetup() {
  setObjectName(QStringLiteral("wMovieSetup"));
  setWindowTitle(QStringLiteral("Screen Movie"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(400, 300);
}

class wMovieSetup* wMovieSetup() {
  static QPointer<class wMovieSetup> window;
  if (!window) window = new class wMovieSetup();
  return window;
}
