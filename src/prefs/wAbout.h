#pragma once
#include <QWidget>

class Canvas;
class QLabel;

// The about window: cover picture, the program's name and its version with build number.
class wAbout : public QWidget {
  Q_OBJECT
public:
  wAbout();
  // Brings an open window to the front without moving it.
  void Show();

  // "version (Build n)", with the blank kept when the version is empty.
  static QString VersionLine(const QString& shortVersion, int build);

private:
  void StaticText2_Open();
  void StaticText4_Open();

  QLabel* StaticText2;
  QLabel* StaticText4;
  Canvas* Canvas1;
};

wAbout* wAbout();
