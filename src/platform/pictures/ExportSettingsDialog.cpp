#include "platform/pictures/ExportSettingsDialog.h"

#include "platform/pictures/QTGraphicsExporter.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>

namespace {
// What a window manager's title bar takes besides the title: its icon, its buttons and margins.
constexpr int kTitleBarButtons = 160;
}  // namespace

ExportSettingsDialog::ExportSettingsDialog(const QString& format, int32_t quality, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ExportSettingsDialog"));
  setWindowTitle(QStringLiteral("Picture Format"));
  layout_ = new QFormLayout(this);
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
  layout_->addRow(QStringLiteral("Format"), formats_);
  layout_->addRow(qualityLabel_, quality_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("buttons"));
  layout_->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(formats_, qOverload<int>(&QComboBox::currentIndexChanged), this, &ExportSettingsDialog::formatChanged);
  formatChanged();
}

QString ExportSettingsDialog::Format() const { return formats_->currentData().toString(); }

int32_t ExportSettingsDialog::Quality() const { return quality_->value(); }

int ExportSettingsDialog::TitleWidth() const {
  // Title bars mostly draw in a bold face of about the desktop's size.
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(windowTitle()) + kTitleBarButtons;
}

void ExportSettingsDialog::formatChanged() {
  const bool hasQuality = QTGraphicsExporter(Format()).HasSettingsDialog();
  // The whole row goes, with its spacing, and the dialog shrinks to what is left.
  layout_->setRowVisible(quality_, hasQuality);
  layout_->activate();
  const QSize content = layout_->sizeHint();
  // Wide enough for the window manager to show the whole title.
  setFixedSize(qMax(content.width(), TitleWidth()), content.height());
}
