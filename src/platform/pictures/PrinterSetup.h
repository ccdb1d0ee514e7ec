#pragma once
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QWidget;

// A page setup: the printer, paper, orientation and margins, with a text form of our own
// ("key=value" pairs joined by ';') that the "printsettings" preference may hold.
class PrinterSetup {
public:
  PrinterSetup();
  ~PrinterSetup();

  QByteArray SetupString() const;
  // Applies what it understands of the text; unknown keys and bad values are ignored.
  void SetSetupString(const QByteArray& text);
  // The page setup dialog (PageSetupDialog); true when the user accepted it and the printer took
  // the choices. It belongs to over's window and opens over it; without one, on the main screen.
  bool PageSetupDialog(QWidget* over = nullptr);
  // The printable area in points (1/72 inch).
  int Width() const;
  int Height() const;
  QPrinter* Printer() const { return printer_.get(); }

private:
  std::unique_ptr<QPrinter> printer_;
};

// The printer's drawing surface for one job; the job goes to the printer when this ends.
class PrinterGraphics {
public:
  explicit PrinterGraphics(QPrinter* printer);
  ~PrinterGraphics();
  bool IsActive() const;
  // Draws the picture into the rectangle (in points from the printable area's top-left).
  void DrawPicture(const QImage& picture, const QRect& target);
  // Draws the picture at the top-left, shrunk to the page when it does not fit; never enlarged.
  void DrawPictureOnPage(const QImage& picture, int pageWidth, int pageHeight);
  void NextPage();
  QPainter* Painter() const { return painter_.get(); }

private:
  QPrinter* printer_;
  std::unique_ptr<QPainter> painter_;
};

class PrintDialogs {
public:
  // Decides a print dialog: true to print with the printer as set, false for Cancel.
  using Handler = std::function<bool(QPrinter*)>;
  // The print dialog for the setup; nullptr when the user cancels. It belongs to over's window and
  // opens over it; without one (a hot key's shot), on the main screen.
  static std::unique_ptr<PrinterGraphics> OpenPrinterDialog(PrinterSetup& setup, QWidget* over = nullptr);
  // Tests decide the dialog without showing it; an empty handler restores the real dialog.
  static void SetHandler(Handler handler);
};
