#pragma once
#include <QWidget>

// The about window.
class wAbout : public QWidget {
  Q_OBJECT
public:
  wAbout();
  void Show() { show(); }
};

wAbout* wAbout();
