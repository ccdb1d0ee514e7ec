#pragma once
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTGraphicsExporter;

// Saves every shot marked in the browser's strip into one chosen folder as base name + running
// number, in one of the seven formats; the format is remembered in "multisaveformat".
class wPicExporter : public QWidget {
  Q_OBJECT
public:
  wPicExporter();
  ~wPicExporter() override;

  void Open();
  void SetFormat(const QString& code);
  void PopupMenu1_Change();
  void PushButton1_Action();
  void PushButton2_Action();
  void PushButton3_Action();

  // Refuses base names that would leave the chosen folder or cannot be file names; the message
  // for the user, or empty when the name is usable.
  static QString BaseNameProblem(const QString& baseName);

  std::unique_ptr<QTGraphicsExporter> Exporter;
  bool autoEdit = false;

  QLabel* StaticText2;
  QLineEdit* EditField1;
  QLabel* StaticText7;
  QLabel* StaticText1;
  QComboBox* PopupMenu1;
  QPushButton* PushButton1;
  QLabel* StaticText3;
  QPushButton* PushButton2;
  QPushButton* PushButton3;

private:
  void setFormat(const QString& code);
  void refreshExtension();
};

// The accessor: the open batch export window, or a new one.
class wPicExporter* wPicExporter();
