#include "browser/wPicProperties.h"

#include "shell/LocalizedStrings.h"
#include "capture/FinalShot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

wPicProperties::wPicProperties() {
  setObjectName(QStringLiteral("wPicProperties"));
  setWindowTitle(LocalizedStrings::kPictureSettings());
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QFormLayout(this);

  datetext = new QLabel(QStringLiteral("<capture date>"), this);
  datetext->setObjectName(QStringLiteral("datetext"));
  CheckBox1 = new QCheckBox(LocalizedStrings::kVisible(), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setChecked(true);
  EditField2 = new QLineEdit(QStringLiteral("512, 634"), this);
  EditField2->setObjectName(QStringLiteral("EditField2"));
  CheckBox2 = new QCheckBox(LocalizedStrings::kVisible(), this);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  CheckBox2->setChecked(true);
  // Rows in the order of the watermark position codes 0 to 4.
  PopupMenu1 = new QComboBox(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->addItems({LocalizedStrings::kTopRight(), LocalizedStrings::kTopLeft(), LocalizedStrings::kBottomRight(),
                        LocalizedStrings::kBottomLeft(), LocalizedStrings::kCentered()});
  EditField3 = new QLineEdit(this);
  EditField3->setObjectName(QStringLiteral("EditField3"));

  layout->addRow(LocalizedStrings::kDate(), datetext);
  layout->addRow(LocalizedStrings::kCursor(), CheckBox1);
  layout->addRow(LocalizedStrings::kPosition(), EditField2);
  layout->addRow(LocalizedStrings::kWatermark(), CheckBox2);
  layout->addRow(LocalizedStrings::kPosition(), PopupMenu1);
  layout->addRow(LocalizedStrings::kText(), EditField3);
  resize(342, 338);
}

void wPicProperties::InitWith(const std::shared_ptr<FinalShot>& s) {
  shot = s;
  if (shot) shot->FillFields(*this);
}

class wPicProperties* wPicProperties() {
  static QPointer<class wPicProperties> window;
  if (!window) window = new class wPicProperties();
  return window;
}
