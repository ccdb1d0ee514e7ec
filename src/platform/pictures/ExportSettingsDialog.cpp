#include "platform/pictures/ExportSettingsDialog.h"

#include "platform/pictures/QTGraphicsExporter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>

ExportSettingsDialog::ExportSettingsDialog(const QString& format, int32_t quality, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ExportSettingsDialog"));
  setWindowTitle(QStringLiteral("Picture Format"));
  auto* layout = new QFormLayout(this);
  formats_ = new QComboBox(this);
  formats_->setObjectName(QStringLiteral("formats"));
  for (const QString& code : QTGraphicsExporter::FormatCodes()) formats_->addItem(QTGraphicsExporter::FormatName(code), code);
  formats_->setCurrentIndex(qMax(0, formats_->findData(format)));
  quality_ = new QSlider(Qt::Horizontal, this);
  quality_->setObjectName(QStringLiteral("quality"));
  quality_->setRange(0, QTGraphicsExporter::kMaxQuality);
  quality_->setPageStep(QTGraphicsExporter::kMaxQuality / 8);
  quality_->setValue(qBound(0, int(quality), int(QTGraphicsExporter::kMaxQuality)));
  qualityLabel_ = new QLabel(QStringLiteral("Quality"), this);
  layout->addRow(QStringLiteral("Format"), formats_);
  layout->addRow(qualityLabel_, quality_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(formats_, qOverload<int>(&QComboBox::currentIndexChanged), this, &ExportSettingsDialog::formatChanged);
  formatChanged();
}

QString ExportSettingsDialog::Format() const { return formats_->currentData().toString(); }

int32_t ExportSettingsDialog::Quality() const { return quality_->value(); }

void ExportSettingsDialog::formatChanged() {
  const bool hasQuality = QTGraphicsExporter(Format()).HasSettingsDialog();
  quality_->setVisible(hasQuality);
  qualityLabel_->setVisible(hasQuality);
}
