#pragma once
#include <QWidget>

#include <QPointer>

#include <memory>
#include <vector>

class FinalShot;
class QComboBox;
class ThumbViewer;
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
  // The shots to export, chosen when Save was given; marks the user then clicks in the strip
  // replace them. A shot a hot key takes and the browser chooses meanwhile does not.
  void TakeMarks(ThumbViewer* strip, const std::vector<std::shared_ptr<FinalShot>>& shots);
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
  // Keeps the shots marked in the strip now.
  void keepMarks();
  void setFormat(const QString& code);
  void refreshExtension();

  QPointer<ThumbViewer> strip_;
  std::vector<std::shared_ptr<FinalShot>> marked_;
  // True while an export writes: its loop lets events through, and a second Return must not
  // start another export inside it.
  bool exporting_ = false;
};

// The accessor: the open batch export window, or a new one.
class wPicExporter* wPicExporter();
