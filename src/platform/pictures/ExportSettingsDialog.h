#pragma once
#include <QDialog>

#include <cstdint>

class QComboBox;
class QFormLayout;
class QLabel;
class QSlider;

// The picture exporter's settings: the format, and the quality for formats that have one.
class ExportSettingsDialog : public QDialog {
  Q_OBJECT
public:
  ExportSettingsDialog(const QString& format, int32_t quality, QWidget* parent = nullptr);
  QString Format() const;
  int32_t Quality() const;
  // The width a title bar needs to show the whole title.
  int TitleWidth() const;

private:
  void formatChanged();

  QFormLayout* layout_;
  QComboBox* formats_;
  QLabel* qualityLabel_;
  QSlider* quality_;
};
