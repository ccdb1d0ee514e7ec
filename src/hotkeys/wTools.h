#pragma once
#include <QWidget>

// The themed tools window.
class wTools : public QWidget {
  Q_OBJECT
public:
  wTools();
  void Show() { show(); }
};

// The accessor: the open tools window, or a new one. (Name the class as `class wTools`.)
wTools* wTools();
