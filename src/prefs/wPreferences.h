#pragma once
#include <QWidget>

// The preferences window. While it is open the hot-key monitor is off and the run state is 2.
class wPreferences : public QWidget {
  Q_OBJECT
public:
  wPreferences();
  void Show() { show(); }

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void Open();
  void Close();
};

wPreferences* wPreferences();
