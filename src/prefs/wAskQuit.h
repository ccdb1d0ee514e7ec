#pragma once
#include <QDialog>

class QCheckBox;
class QPushButton;

// The restart prompt after the tray-icon switch: quit now (optionally showing the program's
// folder) or carry on; the change takes effect at the next start either way. Shown without
// waiting for the answer.
class wAskQuit : public QDialog {
  Q_OBJECT
public:
  wAskQuit();
  void Show();

  void PushButton1_Action();
  void PushButton2_Action();

  QCheckBox* CheckBox1;
  QPushButton* PushButton1;
  QPushButton* PushButton2;

protected:
  // Escape is the Cancel button.
  void reject() override { PushButton2_Action(); }
};

// The accessor: the prompt, made on first use.
class wAskQuit* wAskQuit();
