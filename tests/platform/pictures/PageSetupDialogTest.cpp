#include "platform/pictures/PageSetupDialog.h"
#include "platform/pictures/PrinterSetup.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPrinter>
#include <QRadioButton>
#include <QTest>
#include <QApplication>

#include <gtest/gtest.h>

namespace {
// A printer writing a PDF file, as there is when the system has no printer.
std::unique_ptr<PrinterSetup> pdfSetup(const QByteArray& setup) {
  auto p = std::make_unique<PrinterSetup>();
  p->SetSetupString("output=/tmp/never-written.pdf;" + setup);
  return p;
}

// Alt with the button's letter; the toolkit clicks it a moment later, as it shows the press.
void pressMnemonic(PageSetupDialog& d, Qt::Key key, const char* button) {
  QTest::keyClick(&d, key, Qt::AltModifier);
  auto* radio = d.findChild<QRadioButton*>(button);
  EXPECT_TRUE(QTest::qWaitFor([&] { return radio->isChecked(); }, 2000)) << button;
}

// The dialog shows the printer's page; what is changed in it, and taken, is the printer's, in
// the points the print is laid out in; the toolkit says nothing of it.
TEST(PageSetupDialog, ShowsThePrintersPageAndGivesItTheChoices) {
  const struct {
    const char* what;
    QByteArray before;
    std::function<void(PageSetupDialog&)> change;
    QSize printable;  // points
  } cases[] = {
      {"nothing changed", "paper=A4;orientation=portrait;margins=36,36,36,36", [](PageSetupDialog&) {}, {523, 770}},
      {"landscape by its key", "paper=A4;orientation=portrait;margins=36,36,36,36",
       [](PageSetupDialog& d) { pressMnemonic(d, Qt::Key_L, "landscape"); }, {770, 523}},
      {"portrait by its key", "paper=A4;orientation=landscape;margins=36,36,36,36",
       [](PageSetupDialog& d) { pressMnemonic(d, Qt::Key_O, "portrait"); }, {523, 770}},
      {"landscape by Tab and Right", "paper=A4;orientation=portrait;margins=36,36,36,36",
       [](PageSetupDialog& d) {
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
       },
       {770, 523}},
      {"portrait by Tab and Left", "paper=A4;orientation=landscape;margins=36,36,36,36",
       [](PageSetupDialog& d) {
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
       },
       {523, 770}},
      {"another paper", "paper=A4;orientation=portrait;margins=36,36,36,36",
       [](PageSetupDialog& d) {
         auto* paper = d.findChild<QComboBox*>("paper");
         paper->setCurrentIndex(paper->findText(QPageSize(QPageSize::Letter).name()));
       },
       {540, 720}},
      {"a wider left margin, 25.4 mm", "paper=A4;orientation=portrait;margins=36,36,36,36",
       [](PageSetupDialog& d) { d.findChild<QDoubleSpinBox*>("marginLeft")->setValue(25.4); }, {487, 770}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = pdfSetup(c.before);
    PageSetupDialog dialog(p->Printer());
    // A key reaches a window in sight that has the keyboard.
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    c.change(dialog);
    ASSERT_TRUE(dialog.ApplyTo(p->Printer()));
    EXPECT_EQ(QSize(p->Width(), p->Height()), c.printable);
  }
}

TEST(PageSetupDialog, ControlsStartAtThePrintersPage) {
  auto p = pdfSetup("paper=Letter;orientation=landscape;margins=72,36,36,18");
  PageSetupDialog dialog(p->Printer());
  EXPECT_EQ(dialog.findChild<QComboBox*>("paper")->currentText(), QPageSize(QPageSize::Letter).name());
  EXPECT_TRUE(dialog.findChild<QRadioButton*>("landscape")->isChecked());
  EXPECT_NEAR(dialog.findChild<QDoubleSpinBox*>("marginLeft")->value(), 25.4, 0.05);
  EXPECT_NEAR(dialog.findChild<QDoubleSpinBox*>("marginTop")->value(), 12.7, 0.05);
  EXPECT_NEAR(dialog.findChild<QDoubleSpinBox*>("marginBottom")->value(), 6.35, 0.06);
}
}  // namespace
