#pragma once
#include <QWidget>

#include <memory>

class FinalShot;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The picture-properties dialog of one shot: the capture date and the cursor-mark and watermark
// settings, in the controls FinalShot::FillFields and ReadFields use by name. Not modal.
class wPicProperties : public QWidget {
  Q_OBJECT
public:
  wPicProperties();
  // Edits this shot: fills the controls from it and shows the dialog. Unsaved edits of the shot
  // shown before are dropped. Opened from a window (over), it is transient for that window and
  // opens centred on that window's monitor.
  void InitWith(const std::shared_ptr<FinalShot>& shot, QWidget* over = nullptr);

  // A key typed into the position or text field turns its mark on; one that moves to another
  // control or presses a button does not.
  bool EditField2_KeyDown();
  bool EditField3_KeyDown();
  // Save: the fields into the shot, the shot into the index, the browser's preview redrawn.
  void PushButton1_Action();
  // Cancel.
  void PushButton2_Action();

  std::shared_ptr<FinalShot> shot;
  QLabel* datetext;
  QCheckBox* CheckBox1;
  QLineEdit* EditField2;
  QCheckBox* CheckBox2;
  QComboBox* PopupMenu1;
  QLineEdit* EditField3;
  QPushButton* PushButton1;
  QPushButton* PushButton2;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The accessor: the open dialog, or a new one.
class wPicProperties* wPicProperties();
