#pragma once
#include <QDialog>
#include <QPageLayout>
#include <QPageSize>

class QComboBox;
class QDoubleSpinBox;
class QPrinter;
class QRadioButton;

// The page setup: paper, orientation and margins of a printer. Ours, since the toolkit's page
// setup dialog refuses a printer that writes a PDF file, the printer there is when the system has
// none. Accepted, the choices are the printer's.
class PageSetupDialog : public QDialog {
  Q_OBJECT
public:
  explicit PageSetupDialog(QPrinter* printer, QWidget* parent = nullptr);
  // The layout the controls now describe.
  QPageLayout Layout() const;
  // Gives the printer the layout the controls describe; false when it refuses it.
  bool ApplyTo(QPrinter* printer) const;

private:
  void paperOrOrientationChanged();

  QComboBox* paper_;
  QRadioButton* portrait_;
  QRadioButton* landscape_;
  QDoubleSpinBox* left_;
  QDoubleSpinBox* top_;
  QDoubleSpinBox* right_;
  QDoubleSpinBox* bottom_;
};
