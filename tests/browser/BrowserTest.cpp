#include "browser/BrowserFixture.h"

#include "browser/ThumbViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QPrinter>
#include <QTemporaryDir>
#include <QMenuBar>
#include <QTest>

#include "support/FakeKeyboard.h"
#include "platform/pictures/PrinterSetup.h"
#include "shell/MenuBar1.h"

#include <QAction>

namespace {
TEST_F(BrowserTest, SelectImageMarksOneShotAndRecordsTheIndex) {
  std::vector<std::shared_ptr<FinalShot>> shots;
  for (int i = 0; i < 6; ++i) shots.push_back(addShot(i));
  auto* browser = wImageBrowser();
  EXPECT_EQ(wImageBrowser(), browser);
  auto* strip = browser->findChild<ThumbViewer*>("Thumbnails");
  auto* bar = browser->findChild<QScrollBar*>("ScrollBar1");
  ASSERT_TRUE(strip && bar);
  // Opening selects the first shot.
  EXPECT_EQ(strip->SelIndex(), 0);
  EXPECT_EQ(browser->LastImage, shots[0]);

  strip->SelectImage(cache().ItemCount() - 1);
  EXPECT_EQ(strip->selected, (QVector<bool>{false, false, false, false, false, true}));
  EXPECT_EQ(strip->lastindex, 5);
  EXPECT_EQ(browser->LastImage, shots[5]);
  ASSERT_EQ(browser->SelectedImages.size(), 1u);
  EXPECT_FALSE(browser->CurrentlyDisplayedImage.isNull());

  // Out of range, just past the last shot or far from it, or before the first: no mark changes
  // and no report, but the index is recorded.
  strip->SelectImage(6);
  EXPECT_EQ(strip->selected, (QVector<bool>{false, false, false, false, false, true}));
  EXPECT_EQ(strip->lastindex, 6);
  strip->SelectImage(9);
  strip->SelectImage(-1);
  EXPECT_EQ(strip->SelIndex(), 5);
  EXPECT_EQ(strip->lastindex, -1);
  EXPECT_EQ(browser->LastImage, shots[5]);

  // The scroll bar's maximum is the strip's largest offset; setting it scrolls to the end.
  EXPECT_EQ(bar->maximum(), strip->MaxOffset());
  bar->setValue(bar->maximum());
  EXPECT_EQ(strip->Offset, strip->MaxOffset());
}

TEST_F(BrowserTest, AnEmptyCacheSelectsNothing) {
  auto* strip = wImageBrowser()->findChild<ThumbViewer*>("Thumbnails");
  ASSERT_TRUE(strip);
  strip->SelectImage(0);
  EXPECT_TRUE(strip->selected.isEmpty());
  EXPECT_EQ(strip->MaxOffset(), 0);
  EXPECT_EQ(wImageBrowser()->LastImage, nullptr);
}

TEST_F(BrowserTest, PropertiesDialogShowsAndReadsBackTheSettings) {
  auto shot = addShot(1);
  shot->SetMousePos(512, 384);
  shot->DoShowCursor = true;
  shot->watermarkpos = 3;
  shot->WatermarkString = "Mine <date>";
  shot->usewatermark = false;
  auto* dialog = wPicProperties();
  dialog->InitWith(shot);
  EXPECT_EQ(dialog->findChild<QLineEdit*>("EditField2")->text(), "512, 384");
  EXPECT_TRUE(dialog->findChild<QCheckBox*>("CheckBox1")->isChecked());
  EXPECT_EQ(dialog->findChild<QComboBox*>("PopupMenu1")->currentIndex(), 3);
  EXPECT_EQ(dialog->findChild<QComboBox*>("PopupMenu1")->count(), 5);
  EXPECT_EQ(dialog->findChild<QLineEdit*>("EditField3")->text(), "Mine <date>");
  EXPECT_FALSE(dialog->findChild<QCheckBox*>("CheckBox2")->isChecked());
  EXPECT_FALSE(dialog->findChild<QLabel*>("datetext")->text().isEmpty());

  const QByteArray before = shot->MakeDataString();
  shot->ReadFields(*dialog);
  EXPECT_EQ(shot->MakeDataString(), before);  // nothing edited, nothing changed
}

struct CursorText {
  const char* text;
  int x, y;
};
// Names the case in test listings and failure reports.
void PrintTo(const CursorText& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class ReadFieldsTable : public BrowserTest, public ::testing::WithParamInterface<CursorText> {};

TEST_P(ReadFieldsTable, CursorPositionFromTheEditField) {
  const CursorText c = GetParam();
  FinalShot shot;
  auto* dialog = wPicProperties();
  dialog->findChild<QLineEdit*>("EditField2")->setText(QString::fromUtf8(c.text));
  shot.ReadFields(*dialog);
  EXPECT_EQ(shot.cursorX, c.x);
  EXPECT_EQ(shot.cursorY, c.y);
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadFieldsTable,
                         ::testing::Values(CursorText{"12, 34", 12, 34}, CursorText{"12", 12, 0}, CursorText{"", 0, 0},
                                           CursorText{"  7px,   -8", 7, -8}, CursorText{"x, 5", 0, 5},
                                           CursorText{"12.9, 3.2", 12, 3}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });
}  // namespace

namespace {
TEST_F(BrowserTest, MenusFollowTheSelectionAndPrintOneShotAPage) {
  addShot(1);
  addShot(2);
  class wImageBrowser* browser = wImageBrowser();
  browser->Show();
  browser->activateWindow();
  const auto enabled = [] {
    MenuBar1()->Refresh();
    return QList<bool>{FilePageSetup()->isEnabled(), FileSave()->isEnabled(), EditCopy()->isEnabled(),
                       FilePrint()->isEnabled()};
  };
  EXPECT_EQ(enabled(), (QList<bool>{true, true, true, true}));
  browser->SelectedImages.clear();
  EXPECT_EQ(enabled(), (QList<bool>{true, false, false, false}));

  // Both shots printed, one a page, into a PDF the dialog was pointed at.
  browser->SelectedImages = {cache().GetShot(0), cache().GetShot(1)};
  QTemporaryDir out;
  PrintDialogs::SetHandler([&](QPrinter* printer) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(out.filePath("shots.pdf"));
    return true;
  });
  EXPECT_FALSE(browser->MenuHandler("FilePrint"));
  PrintDialogs::SetHandler({});
  QFile pdf(out.filePath("shots.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_EQ(pdf.readAll().count("/Type /Page\n") + 0, 2) << "one page a shot";
}
}  // namespace

namespace {
// Shift extends from the shot clicked last without Shift (the anchor) to the one clicked, either
// way, and a Shift click does not move the anchor.
TEST_F(BrowserTest, ShiftClickSelectsTheRangeFromTheAnchor) {
  for (int i = 0; i < 6; ++i) addShot(i);
  auto* strip = wImageBrowser()->findChild<ThumbViewer*>("Thumbnails");
  ASSERT_TRUE(strip);
  strip->SetOffset(0);
  FakeKeyboard keys;
  Keyboard::SetCurrent(&keys);
  const int pitch = strip->width() - 10;  // one row per shot, 10 pixels from the top
  auto click = [&](int row, bool shift) {
    keys.shift = shift;
    QTest::mouseClick(strip, Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier,
                      QPoint(strip->width() / 2, 10 + row * pitch + pitch / 2));
  };
  const struct {
    int row;
    bool shift;
    QVector<bool> selected;
  } steps[] = {
      {1, false, {false, true, false, false, false, false}},
      {3, true, {false, true, true, true, false, false}},
      {0, true, {true, true, false, false, false, false}},
      {2, false, {false, false, true, false, false, false}},
      {2, true, {false, false, true, false, false, false}},
  };
  for (const auto& step : steps) {
    ASSERT_LT(10 + step.row * pitch + pitch / 2, strip->height()) << "the strip shows too few rows";
    click(step.row, step.shift);
    EXPECT_EQ(strip->selected, step.selected) << "row " << step.row << (step.shift ? " with Shift" : "");
  }
  Keyboard::SetCurrent(nullptr);
}
}  // namespace

namespace {
// The browser is a framed window of ours: it carries the menu bar, its contents below it.
TEST_F(BrowserTest, TheBrowserCarriesTheMenuBarAboveItsContents) {
  addShot(0);
  auto* browser = wImageBrowser();
  browser->show();
  browser->resize(700, 450);
  auto* bar = browser->findChild<QMenuBar*>("MenuBar1");
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->actions().size(), MenuBar1()->Menus().size());
  auto* strip = browser->findChild<ThumbViewer*>("Thumbnails");
  // The toolbar sits between the menu bar and the contents.
  EXPECT_EQ(strip->mapTo(browser, QPoint()).y(), browser->centralWidget()->y());
  EXPECT_GT(browser->centralWidget()->y(), bar->geometry().bottom());
  EXPECT_EQ(bar->width(), 700);
}
}  // namespace
