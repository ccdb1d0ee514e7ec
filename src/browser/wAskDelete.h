#pragma once
#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

// Asks before shots are deleted. Its buttons answer through the browser's AllowDelete; its box
// switches the warning ("warndelete") off at once.
class wAskDelete : public QDialog {
  Q_OBJECT
public:
  explicit wAskDelete(QWidget* parent = nullptr);

  void PushButton1_Action();
  void PushButton2_Action();
  void CheckBox1_Action();

  QLabel* StaticText1;
  QLabel* StaticText2;
  QPushButton* PushButton1;
  QPushButton* PushButton2;
  QCheckBox* CheckBox1;

  // Tests answer the dialog while it is modal; the real one waits for the user.
  using Handler = std::function<void(wAskDelete&)>;
  static void SetHandler(Handler handler);
  // Shows a new dialog modally, over over's window (the browser's), and returns when it has closed.
  static void ShowModal(QWidget* over = nullptr);
};
