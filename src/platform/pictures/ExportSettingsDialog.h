#pragma once
#include <QDialog>

#include <cstdint>

class QComboBox;
class QLabel;
class QSlider;

// The picture exporter's settings: the format, and the quality for formats that have one.
class ExportSettingsDialog : public QDialog {
  Q_OBJECT
public:
  ExportSettingsDialog(const QString& format, int32_t quality, QWidget* parent = nullptr);
  QString Format() const;
  int32_t Quality() const;

private:
  void formatChanged();

  QComboBox* formats_;
  QLabel* qualityLabel_;
  QSlider* quality_;
};
