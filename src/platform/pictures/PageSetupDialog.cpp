/*
 * Lets the user pick the paper, orientation and margins for a printer and gives them back as a
 * page layout in millimetres. The constructor fills the paper list from papers(), selects the
 * printer's current size, and sets the margins only after paperOrOrientationChanged has fixed
 * their maxima. That handler runs again whenever the paper or orientation changes. ApplyTo pushes
 * Layout() to a printer and, when the whole layout is refused, sets each part on its own.
 */
#include "platform/pictures/PageSetupDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>

namespace {
// A margin leaves at least this much of the paper to print on, in millimetres.
constexpr double kLeastPrintedMillimetres = 10;

// The 1000 mm maximum here is only a starting bound; paperOrOrientationChanged narrows it to fit
// the chosen paper.
QDoubleSpinBox* marginField(QWidget* parent, const char* name) {
  auto* field = new QDoubleSpinBox(parent);
  field->setObjectName(QLatin1String(name));
  field->setDecimals(1);
  field->setSuffix(QStringLiteral(" mm"));
  field->setRange(0, 1000);
  return field;
}

// The papers to offer: what a system printer takes, or every standard size for a PDF file.
QList<QPageSize> papers(QPrinter* printer) {
  QList<QPageSize> sizes;
  if (printer->outputFormat() == QPrinter::NativeFormat) sizes = QPrinterInfo(*printer).supportedPageSizes();
  // Empty here means a PDF printer, or a native printer that reported no sizes; every standard id
  // except Custom is offered then.
  if (sizes.isEmpty())
    for (int id = 0; id < int(QPageSize::LastPageSize); ++id)
      if (QPageSize::PageSizeId(id) != QPageSize::Custom) sizes << QPageSize(QPageSize::PageSizeId(id));
  return sizes;
}
}  // namespace

PageSetupDialog::PageSetupDialog(QPrinter* printer, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PageSetupDialog"));
  setWindowTitle(QStringLiteral("Page Setup"));
  const QPageLayout layout = printer->pageLayout();
  auto* form = new QFormLayout(this);

  paper_ = new QComboBox(this);
  paper_->setObjectName(QStringLiteral("paper"));
  for (const QPageSize& size : papers(printer)) paper_->addItem(size.name(), QVariant::fromValue(size));
  // The first entry of equivalent dimensions wins, so a size the printer names differently is
  // still found.
  int current = -1;
  for (int i = 0; i < paper_->count() && current < 0; ++i)
    if (paper_->itemData(i).value<QPageSize>().isEquivalentTo(layout.pageSize())) current = i;
  if (current < 0) {
    // A size the list lacks (a custom one) is kept, not silently swapped.
    paper_->addItem(layout.pageSize().name(), QVariant::fromValue(layout.pageSize()));
    current = paper_->count() - 1;
  }
  paper_->setCurrentIndex(current);
  form->addRow(QStringLiteral("&Paper"), paper_);

  portrait_ = new QRadioButton(QStringLiteral("P&ortrait"), this);
  portrait_->setObjectName(QStringLiteral("portrait"));
  landscape_ = new QRadioButton(QStringLiteral("&Landscape"), this);
  landscape_->setObjectName(QStringLiteral("landscape"));
  auto* orientations = new QButtonGroup(this);
  orientations->addButton(portrait_);
  orientations->addButton(landscape_);
  (layout.orientation() == QPageLayout::Landscape ? landscape_ : portrait_)->setChecked(true);
  auto* orientationRow = new QHBoxLayout();
  orientationRow->addWidget(portrait_);
  orientationRow->addWidget(landscape_);
  orientationRow->addStretch();
  form->addRow(QStringLiteral("Orientation"), orientationRow);

  left_ = marginField(this, "marginLeft");
  top_ = marginField(this, "marginTop");
  right_ = marginField(this, "marginRight");
  bottom_ = marginField(this, "marginBottom");
  form->addRow(QStringLiteral("Left &margin"), left_);
  form->addRow(QStringLiteral("&Top margin"), top_);
  form->addRow(QStringLiteral("&Right margin"), right_);
  form->addRow(QStringLiteral("&Bottom margin"), bottom_);
  // This runs before the values are set so the maxima for this paper are already in place; a
  // stored margin over the limit is clamped by the spin box.
  paperOrOrientationChanged();
  const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
  left_->setValue(margins.left());
  top_->setValue(margins.top());
  right_->setValue(margins.right());
  bottom_->setValue(margins.bottom());

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("buttons"));
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(paper_, qOverload<int>(&QComboBox::currentIndexChanged), this, &PageSetupDialog::paperOrOrientationChanged);
  // Only portrait's toggled signal is connected: in the exclusive group every change of
  // orientation toggles portrait, so the handler runs once per change.
  connect(portrait_, &QRadioButton::toggled, this, &PageSetupDialog::paperOrOrientationChanged);
  // The size is fixed once from the controls as built; later paper changes leave it as it is.
  setFixedSize(sizeHint());
}

void PageSetupDialog::paperOrOrientationChanged() {
  // Tab reaches the orientation chosen, as in any group of choices; the arrow keys choose the other.
  for (QRadioButton* button : {portrait_, landscape_})
    button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
  // Margins never meet: each pair leaves some of the page to print on.
  QSizeF page = paper_->currentData().value<QPageSize>().size(QPageSize::Millimeter);
  if (landscape_->isChecked()) page.transpose();
  // For A4 portrait (210 by 297 mm): across is (210 - 10) / 2 = 100 and down is (297 - 10) / 2 =
  // 143.5, so left plus right is at most 200 and 10 mm stay printable. Landscape swaps the two
  // values. qMax keeps a paper under 10 mm from giving a negative maximum.
  const double across = qMax(0.0, (page.width() - kLeastPrintedMillimetres) / 2);
  const double down = qMax(0.0, (page.height() - kLeastPrintedMillimetres) / 2);
  // Lowering a maximum clamps a larger current value down to it.
  left_->setMaximum(across);
  right_->setMaximum(across);
  top_->setMaximum(down);
  bottom_->setMaximum(down);
}

QPageLayout PageSetupDialog::Layout() const {
  return QPageLayout(paper_->currentData().value<QPageSize>(),
                     landscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(left_->value(), top_->value(), right_->value(), bottom_->value()), QPageLayout::Millimeter);
}

bool PageSetupDialog::ApplyTo(QPrinter* printer) const {
  // A printer that takes the whole layout needs nothing more.
  if (printer->setPageLayout(Layout())) return true;
  // A system printer may want wider margins than chosen: the paper and orientation still hold.
  const QPageLayout layout = Layout();
  // All three setters run even when an earlier one fails, and true needs every one of them to
  // succeed.
  const bool paper = printer->setPageSize(layout.pageSize());
  const bool orientation = printer->setPageOrientation(layout.orientation());
  return printer->setPageMargins(layout.margins(), QPageLayout::Millimeter) && paper && orientation;
}
