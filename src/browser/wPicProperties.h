#pragma once
#include <QWidget>

#include <memory>

class FinalShot;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The picture-properties dialog of one shot: the capture date and the cursor-mark and watermark
// settings, in the controls FinalShot::FillFields and ReadFields use by name.
class wPicProperties : public QWidget {
  Q_OBJECT
public:
  wPicProperties();
  // Edits this shot: fills the controls from it.
  void InitWith(const std::shared_ptr<FinalShot>& shot);

  std::shared_ptr<FinalShot> shot;
  QLabel* datetext;
  QCheckBox* CheckBox1;
  QLineEdit* EditField2;
  QCheckBox* CheckBox2;
  QComboBox* PopupMenu1;
  QLineEdit* EditField3;
};

// The accessor: the open dialog, or a new one.
class wPicProperties* wPicProperties();
