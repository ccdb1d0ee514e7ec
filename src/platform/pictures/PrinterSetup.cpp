/*
 * Keeps one high-resolution QPrinter per setup and stores its choices as a text of percent-encoded
 * key=value pairs. The same setup can then be changed through the page setup dialog. An accepted
 * print dialog yields a PrinterGraphics whose painter works on that printer in points, so sizes
 * taken from Width() and Height() fill the printable area. The job is finished when that painter
 * ends in the destructor. A static handler, when set, takes the place of the real print dialog.
 */
#include "platform/pictures/PrinterSetup.h"

#include "platform/ValueText.h"
#include "platform/dialogs/WindowPlacement.h"
#include "platform/pictures/PageSetupDialog.h"

#include <QApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

namespace {
// Empty by default; when set, OpenPrinterDialog calls it instead of showing a QPrintDialog.
PrintDialogs::Handler dialogHandler;

// Points are the unit of the printable area, as on the page: 72 a inch.
constexpr int kPointsPerInch = 72;
}  // namespace

PrinterSetup::PrinterSetup() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

PrinterSetup::~PrinterSetup() = default;

QByteArray PrinterSetup::SetupString() const {
  const QPageLayout layout = printer_->pageLayout();
  const QMarginsF m = layout.margins(QPageLayout::Point);
  QList<QByteArray> parts;
  // Values are percent-encoded so that a ';' or '=' in a name cannot split the pairs; a printer
  // named "A;B" is stored as "printer=A%3BB".
  parts << "printer=" + QUrl::toPercentEncoding(printer_->printerName());
  if (!printer_->outputFileName().isEmpty()) parts << "output=" + QUrl::toPercentEncoding(printer_->outputFileName());
  // The key text is what SetSetupString matches against QPageSize::key for each page size id.
  parts << "paper=" + QUrl::toPercentEncoding(layout.pageSize().key());
  parts << QByteArray("orientation=") + (layout.orientation() == QPageLayout::Landscape ? "landscape" : "portrait");
  // Left, top, right, bottom in points, for example "margins=18,18,18,18".
  parts << "margins=" + QByteArray::number(m.left()) + "," + QByteArray::number(m.top()) + "," +
               QByteArray::number(m.right()) + "," + QByteArray::number(m.bottom());
  return parts.join(';');
}

void PrinterSetup::SetSetupString(const QByteArray& text) {
  for (const QByteArray& part : text.split(';')) {
    const int eq = part.indexOf('=');
    // Skips parts with no '=' or an empty key, such as the empty part after a trailing ';'.
    if (eq <= 0) continue;
    const QByteArray key = part.left(eq).trimmed();
    const QString value = QUrl::fromPercentEncoding(part.mid(eq + 1).trimmed());
    if (key == "printer" && !value.isEmpty()) {
      printer_->setPrinterName(value);
    } else if (key == "output") {
      // A file name switches output to PDF; an empty value returns to the native printer and
      // clears the file name.
      printer_->setOutputFormat(value.isEmpty() ? QPrinter::NativeFormat : QPrinter::PdfFormat);
      printer_->setOutputFileName(value);
    } else if (key == "paper") {
      // Tries every known page size id in turn; a key that matches none leaves the paper as it
      // was.
      for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        if (QPageSize::key(QPageSize::PageSizeId(id)) == value) {
          printer_->setPageSize(QPageSize(QPageSize::PageSizeId(id)));
          break;
        }
      }
    } else if (key == "orientation") {
      // Any value other than "landscape" means portrait.
      printer_->setPageOrientation(value == QLatin1String("landscape") ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait);
    } else if (key == "margins") {
      const QStringList m = value.split(',');
      // Any count other than four leaves the margins as they were; a number that does not parse
      // becomes 0.
      if (m.size() == 4)
        printer_->setPageMargins(QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble()),
                                 QPageLayout::Point);
    }
  }
}

bool PrinterSetup::PageSetupDialog(QWidget* over) {
  // Owned by over's window, which takes it along should it go while the dialog waits.
  QPointer<class PageSetupDialog> dialog =
      new class PageSetupDialog(printer_.get(), WindowPlacement::OwnerWindow(over));
  WindowPlacement::CentreOver(dialog, over);
  // The QPointer is tested after exec returns because the owner window may have deleted the dialog
  // while it waited; deleting the null pointer afterwards does nothing.
  const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
  const bool applied = accepted && dialog->ApplyTo(printer_.get());
  delete dialog;
  WindowPlacement::GiveBackKeyboard(over);
  return applied;
}

// The paint rectangle is the page less its margins, rounded to whole points.
int PrinterSetup::Width() const { return printer_->pageLayout().paintRect(QPageLayout::Point).toRect().width(); }

int PrinterSetup::Height() const { return printer_->pageLayout().paintRect(QPageLayout::Point).toRect().height(); }

PrinterGraphics::PrinterGraphics(QPrinter* printer) : printer_(printer), painter_(std::make_unique<QPainter>()) {
  if (painter_->begin(printer_)) {
    // Draw in points whatever the printer's resolution, so sizes match Width() and Height().
    const double scale = double(printer_->resolution()) / kPointsPerInch;
    painter_->scale(scale, scale);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform);
  }
}

PrinterGraphics::~PrinterGraphics() {
  // A painter that failed to begin is never ended.
  if (painter_->isActive()) painter_->end();
}

bool PrinterGraphics::IsActive() const { return painter_->isActive(); }

void PrinterGraphics::DrawPicture(const QImage& picture, const QRect& target) {
  if (painter_->isActive() && !picture.isNull()) painter_->drawImage(target, picture);
}

void PrinterGraphics::DrawPictureOnPage(const QImage& picture, int pageWidth, int pageHeight) {
  if (picture.isNull()) return;
  if (pageWidth < picture.width() || pageHeight < picture.height()) {
    // For example, a 1000 x 500 picture on a 500 x 700 page takes min(0.5, 1.4) = 0.5 and is drawn
    // at 500 x 250.
    const double scale = qMin(double(pageWidth) / picture.width(), double(pageHeight) / picture.height());
    DrawPicture(picture, QRect(0, 0, ValueText::Whole(picture.width() * scale), ValueText::Whole(picture.height() * scale)));
  } else {
    DrawPicture(picture, QRect(QPoint(0, 0), picture.size()));
  }
}

void PrinterGraphics::NextPage() { printer_->newPage(); }

std::unique_ptr<PrinterGraphics> PrintDialogs::OpenPrinterDialog(PrinterSetup& setup, QWidget* over) {
  bool accepted = false;
  // Without a handler and without a QApplication, no dialog can be shown, so accepted stays false.
  if (dialogHandler) {
    accepted = dialogHandler(setup.Printer());
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // Owned by over's window, which takes it along should it go while the dialog waits.
    QPointer<QPrintDialog> dialog = new QPrintDialog(setup.Printer(), WindowPlacement::OwnerWindow(over));
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    WindowPlacement::CentreOver(dialog, over);
    accepted = dialog->exec() == QDialog::Accepted && dialog;
    delete dialog;
    WindowPlacement::GiveBackKeyboard(over);
  }
  if (!accepted) return nullptr;
  auto graphics = std::make_unique<PrinterGraphics>(setup.Printer());
  // A painter that could not begin on the printer gives nullptr, as a cancel does.
  if (!graphics->IsActive()) return nullptr;
  return graphics;
}

void PrintDialogs::SetHandler(Handler handler) { dialogHandler = std::move(handler); }
