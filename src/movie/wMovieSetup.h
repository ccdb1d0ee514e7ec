#pragma once
#include <QWidget>

// The movie set-up window: the region and settings of the next recording.
class wMovieSetup : public QWidget {
  Q_OBJECT
public:
  wMovieSetup();
  void Show() { show(); }
};

wMovieSetup* wMovieSetup();
