/*
 * Drives the screenshot browser's commands through the BrowserTest fixture: Save, batch export,
 * print, delete, copy, reveal, open, drag-out and Picture Settings. Every dialog is replaced by a
 * handler. BrowserCommands installs handlers in SetUp that record what each dialog was shown and
 * answer from fields a test sets before acting. TearDown clears the handlers so no test's answers
 * reach the next. Results are checked through the recorded messages, files written under a
 * temporary folder, preferences and the image cache. Several suites run from case tables whose
 * names become the test names.
 */
#include "browser/BrowserFixture.h"

#include "browser/ThumbViewer.h"
#include "capture/RawPictureCache.h"
#include "browser/wAskDelete.h"
#include "browser/wImageBrowser.h"
#include "browser/wPicExporter.h"
#include "browser/wPicProperties.h"
#include "platform/dialogs/Canvas.h"
#include "platform/desktop/Clipboard.h"
#include "platform/desktop/DragItem.h"
#include "platform/desktop/FileManager.h"
#include "support/FakeKeyboard.h"
#include "support/FileSizeLimit.h"
#include "support/PdfPages.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/pictures/PrinterSetup.h"
#include "platform/pictures/QTGraphicsExporter.h"
#include "platform/desktop/Trash.h"
#include "shell/LocalizedStrings.h"
#include "shell/MenuBar1.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMimeData>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

namespace {
// The browser with recorded dialogs: the exporter's settings, the save-file dialog and the
// folder chooser answer from fields the test sets.
class BrowserCommands : public BrowserTest {
protected:
  void SetUp() override {
    BrowserTest::SetUp();
    // The fake keyboard answers which modifiers are held; tests set keys.option and keys.shift for
    // the "Alt" and "Shift" cases.
    Keyboard::SetCurrent(&keys);
    // A stored format of "NONE" is what makes a first Save show the pick-format message and then
    // the settings dialog, as the FirstSave rows expect.
    PreferenceManager::SetPref("exportFormat", QByteArray("NONE"));
    PreferenceManager::SetPref("exportQuality", 900);
    PreferenceManager::SetPref("warndelete", true);
    PreferenceManager::SetPref("multisaveformat", QByteArray("JPEG"));
    // Each showing is recorded as type and quality at that moment, e.g. "JPEG 900". An empty
    // settingsFormat answers Cancel. Otherwise the dialog leaves with settingsFormat and
    // settingsQuality.
    QTGraphicsExporter::SetSettingsHandler([this](QTGraphicsExporter& e) {
      settingsShown << QStringLiteral("%1 %2").arg(e.OutputFileType()).arg(e.CompressionQuality);
      if (settingsFormat.isEmpty()) return false;  // Cancel
      e.SetOutputFileType(settingsFormat);
      e.CompressionQuality = settingsQuality;
      return true;
    });
    // Records the default name offered and answers with saveAnswer; rows with saveDialogAnswered
    // false leave it empty for a cancelled dialog.
    FileDialogs::SetSaveHandler([this](const QString& name) {
      saveNames << name;
      return saveAnswer;
    });
    // Counted so a test can check that one export asks for exactly one folder; folderAnswer is the
    // folder picked.
    FileDialogs::SetFolderHandler([this](const QString&) {
      ++foldersAsked;
      return folderAnswer;
    });
  }
  void TearDown() override {
    // The export window goes first, then every handler a test may install is cleared and
    // "printsettings" emptied, so no dialog answers or print setup carry into the next test.
    delete wPicExporter();
    QTGraphicsExporter::SetSettingsHandler({});
    FileDialogs::SetSaveHandler({});
    FileDialogs::SetFolderHandler({});
    PrintDialogs::SetHandler({});
    PreferenceManager::SetPref("printsettings", QByteArray());
    wAskDelete::SetHandler({});
    DragItem::SetHandler({});
    Keyboard::SetCurrent(nullptr);
    BrowserTest::TearDown();
  }
  // The browser with exactly these strip indexes marked, the last one clicked.
  class wImageBrowser* browserWith(std::initializer_list<int> marked) {
    // All marks are cleared before the listed ones are set, so no earlier mark survives. The last
    // listed index is then clicked. marked must not be empty, because its last element is read
    // without a check.
    class wImageBrowser* b = wImageBrowser();
    b->Thumbnails->selected.fill(false);
    for (int i : marked) b->Thumbnails->selected[i] = true;
    b->Thumbnails_SelectImage(cache().GetShot(*(marked.end() - 1)));
    return b;
  }
  // Preferences stored as bytes are read back as text, so format codes compare as strings.
  QString pref(const char* key) const { return QString::fromUtf8(PreferenceManager::GetPref(key).toByteArray()); }

  FakeKeyboard keys;
  QTemporaryDir out;
  // Filled by the handlers in SetUp in the order the dialogs were shown.
  QStringList settingsShown, saveNames;
  QString settingsFormat;
  // SaveFlow sets 500, so an exportQuality changed by the settings dialog differs from the 900 of
  // SetUp.
  int32_t settingsQuality = 0;
  QString saveAnswer;
  QString folderAnswer;
  int foldersAsked = 0;
};

// One Save row: what is stored and held before Save, how the two dialogs answer, and what must
// follow.
struct SaveCase {
  const char* name;
  const char* storedFormat;
  const char* held;  // the modifier held with Save: "", "Alt" or "Shift"
  const char* settingsAnswer;  // "" cancels the settings dialog
  // False leaves saveAnswer empty, which is the save dialog cancelled.
  bool saveDialogAnswered;
  // Expected:
  bool message;
  // The settings records joined by commas, e.g. "JPEG 900" for a dialog opened on JPEG at quality
  // 900.
  const char* settingsShown;  // "" when not shown
  const char* formatAfter;
  int qualityAfter;
  // Carries the extension of the format chosen last, which is also the suffix the written file
  // must have.
  const char* defaultName;  // "" when the save dialog is not shown
};
// Names the case in test listings and failure reports.
void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

// Fixture plus the SaveCase parameter, so each row runs with the dialog handlers of
// BrowserCommands.
class SaveFlow : public BrowserCommands, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveFlow, FormatMessageSettingsAndSaveDialog) {
  const SaveCase c = GetParam();
  addShot(1);
  class wImageBrowser* browser = browserWith({0});
  PreferenceManager::SetPref("exportFormat", QByteArray(c.storedFormat));
  // Alt and Shift are tested apart, and each brings the settings dialog back over a stored format.
  keys.option = QLatin1String(c.held) == QLatin1String("Alt");
  keys.shift = QLatin1String(c.held) == QLatin1String("Shift");
  settingsFormat = QString::fromUtf8(c.settingsAnswer);
  settingsQuality = 500;
  // The answered path has no extension, so the file written must take the chosen format's.
  saveAnswer = c.saveDialogAnswered ? out.filePath("saved") : QString();

  browser->DoSave();

  // In these rows only the "NONE" store shows the pick-format message; an unknown code such as
  // GIFf opens settings on JPEG without it.
  EXPECT_EQ(messages.contains(LocalizedStrings::kPickFormat()), c.message);
  EXPECT_EQ(settingsShown.join(','), QString::fromUtf8(c.settingsShown));
  EXPECT_EQ(pref("exportFormat"), QString::fromUtf8(c.formatAfter));
  EXPECT_EQ(PreferenceManager::GetPref("exportQuality").toInt(), c.qualityAfter);
  EXPECT_EQ(saveNames.join(','), QString::fromUtf8(c.defaultName));
  // Only rows whose save dialog was both offered and answered write a file.
  if (c.saveDialogAnswered && *c.defaultName) {
    // A name without a format's extension gets the chosen format's: the file reads back as the
    // previewed picture.
    const QString written = out.filePath("saved.") + QFileInfo(QString::fromUtf8(c.defaultName)).suffix();
    // The bare name is never written; the suffix is taken from the expected default name, e.g.
    // ".png" from "Saved Screenshot.png".
    EXPECT_FALSE(QFileInfo::exists(out.filePath("saved")));
    QImage back(written);
    // The file read back has the displayed picture's size, so the whole preview was written.
    EXPECT_EQ(back.size(), browser->CurrentlyDisplayedImage.size());
    // Besides the optional pick-format message, the write itself adds no message.
    EXPECT_EQ(messages.size(), c.message ? 1 : 0) << messages.join('|').toStdString();
  } else {
    // A cancelled settings or save dialog leaves the output folder empty.
    EXPECT_TRUE(QDir(out.path()).isEmpty());
  }
}

// FirstSave traced: nothing is stored, so settings open on JPEG at 900 and answer PNGf at 500. The
// preferences become PNGf and 500, and the default name ends in .png. In StoredFormat the settings
// never open, so its TPIC answer goes unused and quality stays 900.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFlow,
    ::testing::Values(
        SaveCase{"FirstSave", "NONE", "", "PNGf", true, true, "JPEG 900", "PNGf", 500, "Saved Screenshot.png"},
        SaveCase{"FirstSaveSettingsCancelled", "NONE", "", "", true, true, "JPEG 900", "NONE", 900, ""},
        SaveCase{"FirstSaveFileCancelled", "NONE", "", "BMPf", false, true, "JPEG 900", "BMPf", 500,
                 "Saved Screenshot.bmp"},
        SaveCase{"StoredFormat", "PNGf", "", "TPIC", true, false, "", "PNGf", 900, "Saved Screenshot.png"},
        SaveCase{"OptionBringsSettingsBack", "PNGf", "Alt", "JPEG", true, false, "PNGf 900", "JPEG", 500,
                 "Saved Screenshot.jpg"},
        SaveCase{"OptionSettingsCancelled", "BMPf", "Alt", "", true, false, "BMPf 900", "BMPf", 900, ""},
        SaveCase{"ShiftBringsSettingsBack", "PNGf", "Shift", "BMPf", true, false, "PNGf 900", "BMPf", 500,
                 "Saved Screenshot.bmp"},
        SaveCase{"UnknownStoredFormat", "GIFf", "", "PNGf", true, false, "JPEG 900", "PNGf", 500,
                 "Saved Screenshot.png"}),
    [](const auto& info) { return std::string(info.param.name); });

// With nothing chosen, Save shows nothing. With two marked, Save goes to the batch export window
// rather than the save dialog, which is why only that window's visibility is checked.
TEST_F(BrowserCommands, SaveWithNothingOrSeveralChosenShowsNoSaveDialog) {
  addShot(1);
  addShot(2);
  class wImageBrowser* browser = wImageBrowser();
  // Emptied directly, without touching the strip's marks.
  browser->SelectedImages.clear();
  browser->DoSave();
  EXPECT_TRUE(messages.isEmpty());
  browser = browserWith({0, 1});
  browser->DoSave();
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(settingsShown.isEmpty());
  EXPECT_TRUE(saveNames.isEmpty());
  EXPECT_TRUE(wPicExporter()->isVisible());
}

TEST_F(BrowserCommands, FailedOrImpossibleSavesAreReported) {
  auto shot = addShot(1);
  class wImageBrowser* browser = browserWith({0});
  PreferenceManager::SetPref("exportFormat", QByteArray("PNGf"));
  // The parent folder does not exist, so the write fails and must come back as one message.
  saveAnswer = out.filePath("no such folder/saved.png");
  browser->DoSave();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("could not be saved")) << messages[0].toStdString();

  // A shot whose file is gone is not saved, copied, printed or dragged.
  messages.clear();
  saveNames.clear();
  // With the file gone and the raw picture cache emptied there is no copy left, so the preview
  // comes back empty.
  ASSERT_TRUE(QFile::remove(shot->Location()));
  RawPictureCache::Instance().Clear();
  browser->DoPreview();
  ASSERT_TRUE(browser->CurrentlyDisplayedImage.isNull());
  int printDialogs = 0, drags = 0;
  // The counters show each command stops before its dialog or drag; the comma expression counts,
  // then answers false.
  PrintDialogs::SetHandler([&](QPrinter*) { return ++printDialogs, false; });
  DragItem::SetHandler([&](const DragItem&) { ++drags; });
  browser->DoSave();
  browser->copyImage();
  browser->DoPrint();
  // A press and a move away from it, which would start a drag if the picture were there.
  browser->Canvas1_MouseDown(3, 3, false);
  browser->Canvas1_MouseDrag(9, 9);
  // One message each for save, copy, print and drag.
  EXPECT_EQ(messages.size(), 4) << messages.join('|').toStdString();
  EXPECT_TRUE(saveNames.isEmpty());
  EXPECT_EQ(printDialogs, 0);
  EXPECT_EQ(drags, 0);
}

TEST_F(BrowserCommands, DragOutWritesAJpegBesideThePicture) {
  QTemporaryDir tmp;
  // Points TMPDIR at the test's own folder so drag files land where they can be checked. On
  // leaving scope it puts the old value back, or unsets it when there was none.
  struct TmpDir {
    QByteArray old = qgetenv("TMPDIR");
    explicit TmpDir(const QString& path) { qputenv("TMPDIR", path.toUtf8()); }
    ~TmpDir() { old.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", old); }
  } useTmp(tmp.path());
  addShot(1, 60, 50);
  class wImageBrowser* browser = browserWith({0});
  QList<DragItem> drags;
  DragItem::SetHandler([&](const DragItem& item) { drags << item; });
  // 5 March 2007, 09:07:30 local time.
  clock.now = QDateTime(QDate(2007, 3, 5), QTime(9, 7, 30)).toSecsSinceEpoch();

  // The first drag step returns to the press point, so no movement has happened yet.
  browser->Canvas1_MouseDown(10, 10, false);
  browser->Canvas1_MouseDrag(10, 10);
  EXPECT_TRUE(drags.isEmpty()) << "a press without movement drags nothing";
  browser->Canvas1_MouseDrag(10, 11);
  // Moving further during one press adds no second drag.
  browser->Canvas1_MouseDrag(12, 14);  // the same press drags once
  // A fresh press starts a new drag; in the same minute its file gets "-2" after the time-based
  // name.
  browser->Canvas1_MouseDown(10, 10, false);
  browser->Canvas1_MouseDrag(11, 10);
  ASSERT_EQ(drags.size(), 2);
  // The file sits in a folder inside TMPDIR, not in TMPDIR itself.
  const QString folder = QFileInfo(drags[0].FolderItem).absolutePath();
  EXPECT_TRUE(folder.startsWith(tmp.path() + "/"));
  // Built from the clock's year, month, day, hour and minute joined by dashes, without leading
  // zeros and without seconds.
  EXPECT_EQ(QFileInfo(drags[0].FolderItem).fileName(), "2007-3-5-9-7.jpg");
  EXPECT_EQ(QFileInfo(drags[1].FolderItem).fileName(), "2007-3-5-9-7-2.jpg");
  // The format is read from the content, so a JPEG under a ".jpg" name is proved, not assumed.
  EXPECT_EQ(QImageReader(drags[0].FolderItem).format(), "jpeg");
  EXPECT_EQ(QImage(drags[1].FolderItem).size(), QSize(60, 50));
  EXPECT_EQ(drags[0].Picture, browser->CurrentlyDisplayedImage);
  // The drag is made from the preview canvas widget.
  EXPECT_EQ(drags[0].Source(), static_cast<QWidget*>(browser->Canvas1));
  {
    // MimeData hands back a new object, owned here and freed at the brace. It carries the file's
    // URL and the picture.
    std::unique_ptr<QMimeData> data(drags[0].MimeData());
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(drags[0].FolderItem)});
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), QSize(60, 50));
  }
  EXPECT_TRUE(messages.isEmpty());

  // Without a folder of ours to write into, the picture alone is dragged and the user is told.
  QDir(folder).removeRecursively();
  // A plain file in the folder's place stops the folder from being made again.
  writeFile(folder, "in the way");
  browser->Canvas1_MouseDown(10, 10, false);
  browser->Canvas1_MouseDrag(11, 10);
  ASSERT_EQ(drags.size(), 3);
  // Without the file the drag still carries the picture but no URL, and one message tells the
  // user.
  EXPECT_TRUE(drags[2].FolderItem.isEmpty());
  EXPECT_FALSE(std::unique_ptr<QMimeData>(drags[2].MimeData())->hasUrls());
  EXPECT_FALSE(drags[2].Picture.isNull());
  EXPECT_EQ(messages.size(), 1);

  // No clicked shot: nothing.
  browser->LastImage = nullptr;
  // No clicked shot, so the drag list stays at three.
  browser->Canvas1_MouseDown(10, 10, false);
  browser->Canvas1_MouseDrag(11, 10);
  EXPECT_EQ(drags.size(), 3);
}

TEST_F(BrowserCommands, PrintsOneShotAPageShrinkingOnlyLargeOnes) {
  // Pages are rendered to images for the checks, so without a renderer the test cannot run.
  if (!HavePdfRenderer()) GTEST_SKIP() << "poppler-utils is not installed";
  addShot(1, 40, 30);
  addShot(2, 2400, 1200);
  class wImageBrowser* browser = browserWith({0, 1});
  PrintDialogs::SetHandler([&](QPrinter* printer) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(out.filePath("shots.pdf"));
    return true;
  });
  // Printing runs through the menu handler, which returns false for this command.
  EXPECT_FALSE(browser->MenuHandler("FilePrint"));
  // The printable width and height, read after printing for the checks below.
  const int pw = browser->p->Width();
  const int ph = browser->p->Height();

  // At 72 dots an inch one pixel is one point.
  const QList<QImage> pages = RenderPdfPages(out.filePath("shots.pdf"));
  // Two shots marked, so there are two pages; a trailing blank page would make three.
  ASSERT_EQ(pages.size(), 2) << "one page a shot, no blank page after the last";
  // The printed areas of the small and the large shot.
  const QRect small = InkBox(pages[0]);
  const QRect large = InkBox(pages[1]);
  // Small enough to need no shrinking, so 40 by 30 pixels print as 40 by 30 points.
  EXPECT_NEAR(small.width(), 40, 1);
  EXPECT_NEAR(small.height(), 30, 1);
  // Shrunk to the printable width with its 2:1 shape, from the same top-left corner.
  ASSERT_LT(pw, 2400);
  ASSERT_GT(ph, pw / 2);
  EXPECT_NEAR(large.width(), pw, 2);
  EXPECT_NEAR(large.height(), pw / 2, 2);
  // The shrunk shot starts at the same corner as the small one.
  EXPECT_NEAR(large.left(), small.left(), 1);
  EXPECT_NEAR(large.top(), small.top(), 1);
}

// A shot too large in one direction only is shrunk with its shape kept until it fits both, as one
// too large in both is. The page setup comes from "printsettings".
TEST_F(BrowserCommands, PrintsAShotTooLargeInEitherDirectionShrunkToFitWithItsShape) {
  if (!HavePdfRenderer()) GTEST_SKIP() << "poppler-utils is not installed";
  const std::vector<PrintShape>& shapes = A4PrintShapes();
  // One solid picture per shape, in order, so page i shows shape i.
  for (const PrintShape& shape : shapes) addShot(SolidPicture(shape.picture));
  // The page setup comes from this preference, not from the print dialog.
  PreferenceManager::SetPref("printsettings", QByteArray(kA4HalfInchMargins));
  // All five shapes are marked, so every one is printed.
  class wImageBrowser* browser = browserWith({0, 1, 2, 3, 4});
  PrintDialogs::SetHandler([&](QPrinter* printer) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(out.filePath("shots.pdf"));
    return true;
  });
  EXPECT_FALSE(browser->MenuHandler("FilePrint"));
  const QList<QImage> pages = RenderPdfPages(out.filePath("shots.pdf"));
  ASSERT_EQ(pages.size(), int(shapes.size()));
  // Each page is checked against the shape made for it.
  for (int i = 0; i < pages.size(); ++i) ExpectPrintedOnA4(pages[i], shapes[i]);
}

// warn is the preference before the delete, answer what the dialog handler does, deleted whether
// both marked shots go, warnAfter the preference afterwards.
struct DeleteCase {
  const char* name;
  bool warn;
  // None leaves the dialog alone; CloseOtherwise rejects it without pressing either button.
  enum Answer { None, Ok, Cancel, UntickAndCancel, CloseOtherwise } answer;
  bool deleted;
  bool warnAfter;
};
// Names the case in test listings and failure reports.
void PrintTo(const DeleteCase& c, std::ostream* out) { *out << c.name; }

class DeleteFlow : public BrowserCommands, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteFlow, ConfirmationAndTrash) {
  const DeleteCase c = GetParam();
  addShot(1);
  auto second = addShot(2);
  auto third = addShot(3);
  // Shots 1 and 2 are marked, so one shot is left after a delete.
  class wImageBrowser* browser = browserWith({1, 2});
  PreferenceManager::SetPref("warndelete", c.warn);
  int shown = 0;
  wAskDelete::SetHandler([&](wAskDelete& dialog) {
    ++shown;
    // The dialog must open with its box ticked every time.
    EXPECT_TRUE(dialog.CheckBox1->isChecked());
    switch (c.answer) {
      // PushButton1 is the confirming button and PushButton2 the cancelling one, as the expected
      // results in the table show.
      case DeleteCase::Ok: dialog.PushButton1->click(); break;
      case DeleteCase::Cancel: dialog.PushButton2->click(); break;
      // The untick counts even though Cancel follows: this row deletes nothing yet leaves the
      // warning off.
      case DeleteCase::UntickAndCancel:
        dialog.CheckBox1->click();
        dialog.PushButton2->click();
        break;
      case DeleteCase::CloseOtherwise: dialog.reject(); break;
      case DeleteCase::None: break;
    }
  });
  // A yes left over from an earlier dialog must not count.
  browser->AllowDelete = true;
  // The file names are taken before the delete, while the shots still hold their locations.
  const QStringList names{QFileInfo(second->Location()).fileName(), QFileInfo(third->Location()).fileName()};

  browser->doDelete();

  EXPECT_EQ(shown, c.warn ? 1 : 0);
  // One of three is left when the delete goes through, all three otherwise.
  EXPECT_EQ(cache().ItemCount(), c.deleted ? 1 : 3);
  const QByteArray index = readFile(indexPath());
  for (const QString& name : names) {
    EXPECT_EQ(Trash::Contains(name), c.deleted) << name.toStdString();
    // A trashed file also gets its info record under the test's data folder, and the index no
    // longer names it.
    EXPECT_EQ(QFileInfo::exists(xdg.data() + "/Trash/info/" + name + ".trashinfo"), c.deleted);
    EXPECT_EQ(index.contains(name.toUtf8()), !c.deleted);
  }
  EXPECT_EQ(PreferenceManager::GetPref("warndelete").toBool(), c.warnAfter);
  // The cancel is logged only when a warning was shown and no delete followed.
  EXPECT_EQ(logHas("delete cancelled"), c.warn && !c.deleted);
  if (c.deleted) {
    // The shot left is chosen and shown.
    EXPECT_EQ(browser->LastImage, cache().GetShot(0));
    EXPECT_FALSE(browser->CurrentlyDisplayedImage.isNull());
  }
}

// NoWarning deletes without showing the dialog, and its warnAfter matches the false it started
// with. UntickAndCancel is the only row that starts with the warning on and ends with it off.
INSTANTIATE_TEST_SUITE_P(Cases, DeleteFlow,
                         ::testing::Values(DeleteCase{"NoWarning", false, DeleteCase::None, true, false},
                                           DeleteCase{"Ok", true, DeleteCase::Ok, true, true},
                                           DeleteCase{"Cancel", true, DeleteCase::Cancel, false, true},
                                           DeleteCase{"UntickAndCancel", true, DeleteCase::UntickAndCancel, false, false},
                                           DeleteCase{"ClosedOtherwise", true, DeleteCase::CloseOtherwise, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserCommands, AShotThatCannotBeTrashedStaysListedAndTheUserIsTold) {
  auto shot = addShot(1);
  class wImageBrowser* browser = browserWith({0});
  PreferenceManager::SetPref("warndelete", false);
  // A file where the Trash folder should be: nothing can be moved there.
  QDir().mkpath(xdg.data() + "/Trash");
  // A plain file where the Trash's files folder belongs, so no move into it can succeed.
  writeFile(xdg.trashFiles(), "not a folder");
  browser->doDelete();
  // The shot stays in the cache and on disk, and exactly one message names the failure.
  EXPECT_EQ(cache().ItemCount(), 1);
  EXPECT_TRUE(QFileInfo::exists(shot->Location()));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("could not be moved to the Trash")) << messages[0].toStdString();
}

// Every message that names shots names each as the user knows it, by the capture date Picture
// Settings shows for it and its time, never by the image cache's file, which the user never sees.
TEST_F(BrowserCommands, MessagesNameShotsByTheirCaptureDateAndTime) {
  // Each road leads its own shot into one failure that must give exactly one message containing
  // says.
  const struct {
    const char* what;
    const char* says;
    std::function<void(class wImageBrowser*, const std::shared_ptr<FinalShot>&)> road;
  } roads[] = {
      {"exported after it was deleted", "deleted from the image cache before the export",
       [this](class wImageBrowser* browser, const std::shared_ptr<FinalShot>& shot) {
         // A stored format lets Save reach the export window, where the base name and folder are
         // set before the shot is deleted.
         PreferenceManager::SetPref("exportFormat", QByteArray("PNGf"));
         browser->DoSave();
         class wPicExporter* exporter = wPicExporter();
         exporter->EditField1->setText("shot");
         folderAnswer = out.path();
         // Deleted while the export window waits.
         cache().DeleteItem(shot);
         exporter->PushButton2->click();
       }},
      {"printed without its picture", "cannot be printed",
       [](class wImageBrowser* browser, const std::shared_ptr<FinalShot>& shot) {
         // Without its file or a cached copy, the shot has no picture to print; the print dialog
         // would be cancelled anyway.
         ASSERT_TRUE(QFile::remove(shot->Location()));
         RawPictureCache::Instance().Clear();
         PrintDialogs::SetHandler([](QPrinter*) { return false; });
         browser->DoPrint();
       }},
      {"deleted when the Trash takes nothing", "could not be moved to the Trash",
       [this](class wImageBrowser* browser, const std::shared_ptr<FinalShot>&) {
         PreferenceManager::SetPref("warndelete", false);
         // The Trash is rebuilt around a plain file in the files folder's place, which is removed
         // after the delete so later roads are not blocked.
         QDir(xdg.data() + "/Trash").removeRecursively();
         QDir().mkpath(xdg.data() + "/Trash");
         writeFile(xdg.trashFiles(), "not a folder");
         browser->doDelete();
         QFile::remove(xdg.trashFiles());
       }},
      {"opened when its file is no picture", "cannot be opened",
       [](class wImageBrowser* browser, const std::shared_ptr<FinalShot>& shot) {
         // The picture file is overwritten with script text. The opener stub accepts any URL, so
         // the refusal must come from the browser.
         QFile file(shot->Location());
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         file.write("#!/bin/sh\n");
         file.close();
         FileManager::SetOpener([](const QUrl&) { return true; });
         browser->OpenSelectionWithCreator(QStringLiteral("prvw"));
         FileManager::SetOpener({});
       }},
  };
  std::vector<std::shared_ptr<FinalShot>> shots;
  // Shot i gets 26 + i seconds, so the time in each message tells which shot it names.
  for (int i = 1; i <= int(std::size(roads)); ++i) {
    shots.push_back(addShot(i));
    shots.back()->SetDate(QDateTime(QDate(2026, 3, i), QTime(15, 9, 26 + i)));
  }
  int n = 0;
  for (const auto& road : roads) {
    SCOPED_TRACE(road.what);
    messages.clear();
    // n is increased here, so below it 26 + n is this shot's seconds: the first road's shot shows
    // 15:09:27.
    const std::shared_ptr<FinalShot> shot = shots[size_t(n++)];
    int index = 0;
    while (cache().GetShot(index) != shot) ++index;
    // The road's shot is found in the cache and clicked on its own.
    class wImageBrowser* browser = browserWith({index});
    // The date as Picture Settings shows it.
    browser->showInfo();
    const QString shownDate = wPicProperties()->datetext->text();
    wPicProperties()->close();
    // Runs the posted deletes so the closed dialog is gone before the road runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(shownDate.isEmpty());
    const QString file = QFileInfo(shot->Location()).fileName();
    road.road(browser, shot);
    ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_TRUE(messages[0].contains(road.says)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("the shot taken %1 at 15:09:%2").arg(shownDate).arg(26 + n)))
        << messages[0].toStdString();
    // Neither the cache file's name nor its ".pict" ending may reach the user.
    EXPECT_FALSE(messages[0].contains(file)) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains(".pict")) << messages[0].toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(BrowserCommands, BatchExportWritesTheMarkedShotsNumbered) {
  // Widths 30 to 33 tell the four shots apart in the files read back.
  for (int i = 0; i < 4; ++i) addShot(i, 30 + i, 20);
  class wImageBrowser* browser = browserWith({0, 2, 3});
  PreferenceManager::SetPref("multisaveformat", QByteArray("PNGf"));
  browser->DoSave();
  class wPicExporter* exporter = wPicExporter();
  // The stored code PNGf shows as PNG with the ".png" ending.
  EXPECT_EQ(exporter->PopupMenu1->currentText(), "PNG");
  EXPECT_EQ(exporter->StaticText7->text(), ".png");
  // The settings button is off for PNG; a later test finds it on for JPEG.
  EXPECT_FALSE(exporter->PushButton1->isEnabled());
  exporter->EditField1->setText("shot");
  // An earlier file of the second name is kept as it was.
  writeFile(out.filePath("shot2.png"), "earlier");
  // The folder chooser answers with the output folder, so the export writes there.
  folderAnswer = out.path();
  // Becomes null if the window deletes itself when it closes.
  QPointer<class wPicExporter> guard(exporter);
  exporter->PushButton2->click();

  EXPECT_TRUE(!guard || !guard->isVisible()) << "closes after the export";
  // Numbered in the strip's order: shots 0, 2 and 3.
  EXPECT_EQ(QImage(out.filePath("shot1.png")).size(), QSize(30, 20));
  EXPECT_EQ(readFile(out.filePath("shot2.png")), "earlier");
  EXPECT_EQ(QImage(out.filePath("shot3.png")).size(), QSize(33, 20));
  // Only three shots were marked, so there is no fourth number.
  EXPECT_FALSE(QFileInfo::exists(out.filePath("shot4.png")));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("shot2.png"));
}

// Return pressed again while an export writes (its loop lets events through) starts no second
// export: one folder is asked for, and no file of the first counts as already there.
TEST_F(BrowserCommands, ReturnDuringABatchExportStartsNoOther) {
  for (int i = 0; i < 3; ++i) addShot(i, 30 + i, 20);
  class wImageBrowser* browser = browserWith({0, 1, 2});
  PreferenceManager::SetPref("multisaveformat", QByteArray("PNGf"));
  browser->DoSave();
  class wPicExporter* exporter = wPicExporter();
  exporter->EditField1->setText("shot");
  folderAnswer = out.path();
  // The window must be active for the key clicks to reach its field.
  exporter->show();
  exporter->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(exporter));
  // Delivered by the export's own loop, after its first picture.
  int pressed = 0;
  // A zero-delay timer runs at the next event processing, which is inside the export's own loop;
  // pressed shows it ran.
  QTimer::singleShot(0, exporter, [&] {
    ++pressed;
    QTest::keyClick(exporter->EditField1, Qt::Key_Return);
  });
  // The first Return starts the export; the timer's Return arrives while it runs.
  QTest::keyClick(exporter->EditField1, Qt::Key_Return);

  EXPECT_EQ(pressed, 1);
  // One folder request means the second Return started nothing.
  EXPECT_EQ(foldersAsked, 1);
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
  // Shots 0 to 2 are 30 to 32 wide, so file i holds a picture 29 + i wide.
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(QImage(out.filePath(QString("shot%1.png").arg(i))).size(), QSize(29 + i, 20)) << i;
}

// A disk that fills up during a batch export: each picture not written is named in one message,
// and no cut-off file is left under its name.
TEST_F(BrowserCommands, BatchExportNamesThePicturesTheDiskHadNoRoomFor) {
  for (int i = 0; i < 2; ++i) addShot(i, 200, 150);
  class wImageBrowser* browser = browserWith({0, 1});
  // TPIC is Targa, written with the ".tga" ending seen in the message.
  PreferenceManager::SetPref("multisaveformat", QByteArray("TPIC"));
  browser->DoSave();
  class wPicExporter* exporter = wPicExporter();
  exporter->EditField1->setText("full");
  folderAnswer = out.path();
  {
    // Writes are capped at 1000 bytes inside this scope only, and both 200 by 150 pictures must
    // fail under it.
    FileSizeLimit full(1000);
    exporter->PushButton2->click();
  }
  ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
  EXPECT_TRUE(messages[0].contains("could not be saved")) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains("full1.tga") && messages[0].contains("full2.tga")) << messages[0].toStdString();
  // Hidden files are listed too, so no partial or temporary file may remain.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// An export tried again after a failed one reports what that try did, not what the failed one did:
// with room again both pictures are written and nothing is reported; a third try finds both
// names taken and says so alone.
TEST_F(BrowserCommands, ABatchExportTriedAgainReportsOnlyWhatItDid) {
  for (int i = 0; i < 2; ++i) addShot(i, 200, 150);
  class wImageBrowser* browser = browserWith({0, 1});
  PreferenceManager::SetPref("multisaveformat", QByteArray("BMPf"));
  folderAnswer = out.path();
  // Each try starts with no messages, so only what it reports is counted.
  const auto exportAs = [&](const char* base) {
    messages.clear();
    // The window the last export closed goes, as the event loop would have it go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    browser->DoSave();
    class wPicExporter* exporter = wPicExporter();
    exporter->EditField1->setText(base);
    exporter->PushButton2->click();
  };
  {
    // The first try runs under the byte cap, so both files fail.
    FileSizeLimit full(1000);
    exportAs("full");
  }
  ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
  EXPECT_TRUE(messages[0].contains("full1.bmp") && messages[0].contains("full2.bmp")) << messages[0].toStdString();

  // With the cap gone, the same names are written in full.
  exportAs("full");
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
  EXPECT_EQ(QImage(out.filePath("full1.bmp")).size(), QSize(200, 150));
  EXPECT_EQ(QImage(out.filePath("full2.bmp")).size(), QSize(200, 150));

  // The third try finds both names taken: one message about that, with no save failure repeated.
  exportAs("full");
  ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
  EXPECT_TRUE(messages[0].contains("already exist")) << messages[0].toStdString();
  EXPECT_FALSE(messages[0].contains("could not be saved")) << messages[0].toStdString();
}

TEST_F(BrowserCommands, BatchExportRefusesBaseNamesOutsideTheFolder) {
  addShot(1);
  addShot(2);
  browserWith({0, 1});
  folderAnswer = out.path();
  // Each name leaves the folder or names no file in it: parent steps, a slash, the two dot names,
  // and a name ending in a NUL character.
  for (const QString& bad : {QString("../up"), QString("a/b"), QString("."), QString(".."), QString("nul") + QChar(0)}) {
    messages.clear();
    QPointer<class wPicExporter> exporter = wPicExporter();
    exporter->show();
    exporter->EditField1->setText(bad);
    exporter->PushButton2->click();
    // Each bad name gets one message before any folder is asked for, and the window stays open.
    EXPECT_EQ(messages.size(), 1) << bad.toStdString();
    EXPECT_TRUE(exporter && exporter->isVisible()) << "stays open for another name";
  }
  EXPECT_EQ(foldersAsked, 0);
  EXPECT_TRUE(QDir(out.path()).isEmpty());
}

TEST_F(BrowserCommands, BatchExportFormatIsRememberedAndUnknownCodesWriteJpeg) {
  addShot(1);
  addShot(2);
  browserWith({0, 1});
  class wPicExporter* exporter = wPicExporter();
  // A new window offers "Untitled Image" as its base name.
  EXPECT_EQ(exporter->EditField1->text(), "Untitled Image");
  // Picking a row stores its code at once, with no export needed.
  exporter->PopupMenu1->setCurrentIndex(exporter->PopupMenu1->findText("PNG"));
  EXPECT_EQ(pref("multisaveformat"), "PNGf");
  EXPECT_EQ(exporter->StaticText7->text(), ".png");
  // After PushButton3 and the posted deletes, the next wPicExporter call builds the window again
  // from the stored format.
  exporter->PushButton3->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // An unknown code is logged and shown as ".jpg", yet stays stored as it was.
  PreferenceManager::SetPref("multisaveformat", QByteArray("GIFf"));
  exporter = wPicExporter();
  EXPECT_TRUE(logHas("unknown format: GIFf, reverting to JPEG"));
  EXPECT_EQ(pref("multisaveformat"), "GIFf");
  EXPECT_EQ(exporter->StaticText7->text(), ".jpg");
  EXPECT_TRUE(exporter->PushButton1->isEnabled());
  // The settings dialog may pick another format; the window follows it.
  settingsFormat = "BMPf";
  // The settings answer BMPf; the popup, the ending and the stored code all follow it.
  exporter->PushButton1->click();
  EXPECT_EQ(exporter->PopupMenu1->currentText(), "BMP");
  EXPECT_EQ(exporter->StaticText7->text(), ".bmp");
  EXPECT_EQ(pref("multisaveformat"), "BMPf");
  folderAnswer = out.path();
  // An empty base name gives files named by number alone: 1.bmp and 2.bmp.
  exporter->EditField1->setText("");
  exporter->PushButton2->click();
  EXPECT_EQ(QImageReader(out.filePath("1.bmp")).format(), "bmp");
  EXPECT_EQ(QImageReader(out.filePath("2.bmp")).format(), "bmp");
}

TEST_F(BrowserCommands, PropertiesEditsReachTheIndexAndSurviveARestart) {
  auto shot = addShot(1, 200, 150);
  // Set before opening to check the dialog shows it: the mouse position reads "-12, 634".
  shot->SetMousePos(-12, 634);
  // Position 4 shows as "Centered".
  shot->watermarkpos = 4;
  shot->WatermarkString = "<date>, <time>";
  shot->usewatermark = false;
  class wImageBrowser* browser = browserWith({0});
  browser->showInfo();
  class wPicProperties* dialog = wPicProperties();
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->EditField2->text(), "-12, 634");
  EXPECT_EQ(dialog->PopupMenu1->currentText(), "Centered");
  EXPECT_EQ(dialog->EditField3->text(), "<date>, <time>");
  EXPECT_FALSE(dialog->CheckBox2->isChecked());
  const QImage before = browser->CurrentlyDisplayedImage;

  // Typing in the text field turns the watermark on.
  dialog->EditField3->clear();
  // Real key clicks are used because typing is what ticks the watermark box.
  QTest::keyClicks(dialog->EditField3, "Mine");
  EXPECT_TRUE(dialog->CheckBox2->isChecked());
  dialog->PopupMenu1->setCurrentIndex(1);
  // A single number as the mouse position gives x 40 and y 0.
  dialog->EditField2->setText("40");
  dialog->PushButton1->click();

  EXPECT_EQ(shot->WatermarkString, "Mine");
  EXPECT_TRUE(shot->usewatermark);
  EXPECT_EQ(shot->watermarkpos, 1);
  EXPECT_EQ(shot->cursorX, 40);
  EXPECT_EQ(shot->cursorY, 0);
  // The preview is redrawn from the edited settings.
  EXPECT_NE(browser->CurrentlyDisplayedImage, before) << "the preview follows the edits";

  // Stored at once: a new cache read from the index has the edits.
  GlobalCapture::ReleaseGlobalCache();
  makeCache();
  ASSERT_EQ(cache().ItemCount(), 1);
  auto again = cache().GetShot(0);
  EXPECT_EQ(again->WatermarkString, "Mine");
  EXPECT_TRUE(again->usewatermark);
  EXPECT_EQ(again->watermarkpos, 1);
  EXPECT_EQ(again->cursorX, 40);
}

TEST_F(BrowserCommands, PropertiesCancelLeavesTheShotAlone) {
  auto shot = addShot(1);
  shot->usewatermark = false;
  // The shot's stored form before the dialog, compared byte for byte after Cancel.
  const QByteArray before = shot->MakeDataString();
  class wPicProperties* dialog = wPicProperties();
  dialog->InitWith(shot);
  QTest::keyClicks(dialog->EditField3, "x");
  // Typing ticked the box in the dialog only; Cancel must not carry it to the shot.
  EXPECT_TRUE(dialog->CheckBox2->isChecked());
  dialog->PushButton2->click();
  EXPECT_EQ(shot->MakeDataString(), before);
}
TEST_F(BrowserCommands, CopyRevealAndOpenReachTheDesktopForTheChosenShots) {
  auto first = addShot(1);
  auto second = addShot(2, 50, 20);
  class wImageBrowser* browser = browserWith({0, 1});
  QList<QUrl> opened;
  // No bus here: the file manager is reached through the desktop's default program.
  FileManager::SetBusAddress("unix:path=/nonexistent/bus");
  // Each URL is recorded and success reported; the comma expression appends, then answers true.
  FileManager::SetOpener([&](const QUrl& url) { return opened << url, true; });

  // Copy uses the clicked shot, the second, 50 by 20.
  browser->copyImage();
  EXPECT_EQ(Clipboard::Image().size(), QSize(50, 20));
  // Reveal opens the cache folder itself, not a shot's file.
  browser->RevealInFinder();
  EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(cacheFolder())});
  opened.clear();
  // Open hands every marked shot to the opener, in strip order.
  browser->OpenSelectionWithCreator("prvw");
  EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(first->Location()), QUrl::fromLocalFile(second->Location())}));

  // Without a clicked shot, nothing.
  opened.clear();
  // With no clicked shot, reveal opens nothing and Picture Settings stays hidden.
  browser->LastImage = nullptr;
  browser->RevealInFinder();
  browser->showInfo();
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_FALSE(wPicProperties()->isVisible());
  // The bus address and opener are reset here, since TearDown does not clear them.
  FileManager::SetBusAddress({});
  FileManager::SetOpener({});
}

// A listed file that is no longer a picture (the index may name any file) is neither handed to the
// desktop's default program nor moved to the Trash; the user hears which shot could not be opened.
TEST_F(BrowserCommands, OpenAndDeleteActOnlyOnPictures) {
  auto first = addShot(1);
  auto second = addShot(2);
  // The second shot's file becomes a script, no longer a picture.
  writeFile(second->Location(), "#!/bin/sh\necho not a picture\n");
  class wImageBrowser* browser = browserWith({0, 1});
  QList<QUrl> opened;
  FileManager::SetOpener([&](const QUrl& url) { return opened << url, true; });
  browser->OpenSelectionWithCreator("prvw");
  FileManager::SetOpener({});
  // Only the picture was handed to the desktop.
  EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(first->Location())});
  ASSERT_EQ(messages.size(), 1);
  EXPECT_FALSE(messages[0].contains(QFileInfo(second->Location()).fileName())) << messages[0].toStdString();
  // Named by its capture time, as the user knows it.
  EXPECT_TRUE(messages[0].contains(second->capturedate.toLocalTime().toString("HH:mm:ss"))) << messages[0].toStdString();

  messages.clear();
  PreferenceManager::SetPref("warndelete", false);
  // With no warning, the delete empties the cache. It trashes the picture only and leaves the
  // script unchanged in place, without a message.
  browser->doDelete();
  EXPECT_EQ(cache().ItemCount(), 0);
  EXPECT_TRUE(Trash::Contains(QFileInfo(first->Location()).fileName()));
  EXPECT_FALSE(Trash::Contains(QFileInfo(second->Location()).fileName()));
  EXPECT_EQ(readFile(second->Location()), "#!/bin/sh\necho not a picture\n");
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A delete among several shots: what is marked, previewed, read out and acted on is one shot.
struct AfterDeleteCase {
  const char* name;
  std::vector<int> marked;  // the last one is clicked
  int chosen;               // the index before the delete of the shot chosen after it; -1: none left
};
void PrintTo(const AfterDeleteCase& c, std::ostream* out) { *out << c.name; }

class AfterDelete : public BrowserCommands, public ::testing::WithParamInterface<AfterDeleteCase> {};

TEST_P(AfterDelete, MarksPreviewReadOutsAndCommandsAgree) {
  const AfterDeleteCase c = GetParam();
  PreferenceManager::SetPref("warndelete", false);
  // Widths 31, 32, 33 tell the shots apart in the read-out.
  std::vector<std::shared_ptr<FinalShot>> shots;
  for (int i = 0; i < 3; ++i) shots.push_back(addShot(i, 31 + i, 20));
  class wImageBrowser* browser = wImageBrowser();
  // Marks are set as browserWith sets them, but taken from the row's own vector.
  browser->Thumbnails->selected.fill(false);
  for (int i : c.marked) browser->Thumbnails->selected[i] = true;
  browser->Thumbnails_SelectImage(shots[size_t(c.marked.back())]);

  browser->doDelete();
  // The menu items are refreshed, so the enabled checks read the state after the delete.
  browser->EnableMenuItems();

  // With every shot deleted, nothing is chosen and the size reads "N/A". Save, Copy and Print are
  // off, and the commands do nothing, without a message.
  if (c.chosen < 0) {
    EXPECT_EQ(cache().ItemCount(), 0);
    EXPECT_EQ(browser->LastImage, nullptr);
    EXPECT_TRUE(browser->SelectedImages.empty());
    EXPECT_EQ(browser->picsize->text(), "N/A");
    EXPECT_FALSE(FileSave()->isEnabled());
    EXPECT_FALSE(EditCopy()->isEnabled());
    EXPECT_FALSE(FilePrint()->isEnabled());
    browser->DoSave();
    browser->copyImage();
    EXPECT_TRUE(saveNames.isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    return;
  }
  const auto& expected = shots[size_t(c.chosen)];
  // The expected shot's index in the cache after the delete, or -1 if it is gone.
  const int index = [&] {
    for (int i = 0; i < cache().ItemCount(); ++i)
      if (cache().GetShot(i) == expected) return i;
    return -1;
  }();
  ASSERT_GE(index, 0);
  EXPECT_EQ(browser->LastImage, expected);
  ASSERT_EQ(browser->SelectedImages.size(), 1u);
  EXPECT_EQ(browser->SelectedImages[0], expected);
  // Exactly one mark, on the chosen shot.
  QVector<bool> marks(cache().ItemCount(), false);
  marks[index] = true;
  EXPECT_EQ(browser->Thumbnails->selected, marks);
  // The read-out is width "X" height: a chosen shot 2 gives "33 X 20".
  EXPECT_EQ(browser->picsize->text(), QStringLiteral("%1 X 20").arg(31 + c.chosen));
  EXPECT_TRUE(browser->picsize->isVisibleTo(browser));
  EXPECT_TRUE(FileSave()->isEnabled());
  EXPECT_TRUE(EditCopy()->isEnabled());
  // Copy and Save act on the chosen shot without a word about damaged files.
  browser->copyImage();
  EXPECT_EQ(Clipboard::Image().size(), QSize(31 + c.chosen, 20));
  PreferenceManager::SetPref("exportFormat", QByteArray("PNGf"));
  saveAnswer = out.filePath("after.png");
  browser->DoSave();
  EXPECT_EQ(QImage(out.filePath("after.png")).size(), QSize(31 + c.chosen, 20));
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// Middle deletes shot 1 and chooses 2, the one after it. Last deletes 2 and chooses 1. LastTwo
// chooses 0, before both, and FirstTwo chooses 2. All leaves none.
INSTANTIATE_TEST_SUITE_P(Cases, AfterDelete,
                         ::testing::Values(AfterDeleteCase{"Middle", {1}, 2}, AfterDeleteCase{"First", {0}, 1},
                                           AfterDeleteCase{"Last", {2}, 1}, AfterDeleteCase{"LastTwo", {1, 2}, 0},
                                           AfterDeleteCase{"FirstTwo", {0, 1}, 2},
                                           AfterDeleteCase{"All", {0, 1, 2}, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserCommands, BatchExportAfterTheBrowserClosedWritesTheShotsMarkedWhenItOpened) {
  // Solid colours, so the files compare pixel by pixel with what each shot holds.
  const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 220)};
  for (QRgb colour : colours) {
    QImage img(24, 16, QImage::Format_RGB32);
    img.fill(colour);
    // The cursor and watermark are off, so each file holds only the fill colour.
    addShot(img)->DoShowCursor = false;
  }
  for (int i = 0; i < 3; ++i) cache().GetShot(i)->usewatermark = false;
  // Shots 1 and 2 are marked when the export window opens.
  class wImageBrowser* browser = browserWith({1, 2});
  PreferenceManager::SetPref("multisaveformat", QByteArray("PNGf"));
  browser->DoSave();
  QPointer<class wPicExporter> exporter = wPicExporter();
  ASSERT_TRUE(exporter);
  // The browser is closed and deleted before the export button is clicked.
  browser->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  folderAnswer = out.path();
  exporter->PushButton2->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Two files numbered from 1: shot 1, then shot 2.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), (QStringList{"Untitled Image1.png", "Untitled Image2.png"}));
  for (int n = 1; n <= 2; ++n) {
    const QImage back(out.filePath(QStringLiteral("Untitled Image%1.png").arg(n)));
    ASSERT_EQ(back.size(), QSize(24, 16));
    // File n holds colours[n], since shot n became file n here.
    EXPECT_EQ(back.pixel(0, 0), colours[n]) << n;
    EXPECT_EQ(back.pixel(23, 15), colours[n]) << n;
  }
  // No new browser came up for the export.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->objectName() == "wImageBrowser" && w->isVisible());
  // The export finished without a message.
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// Marks changed in the strip while the batch export window is open, with Control-clicks as a user
// changes them, are the ones exported: with the browser still open, and after it was closed.
TEST_F(BrowserCommands, BatchExportWritesTheMarksAsChangedWhileItWasOpen) {
  // Solid colours, so the files compare pixel by pixel with what each shot holds.
  const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 220), qRgb(230, 200, 0)};
  for (QRgb colour : colours) {
    QImage img(24, 16, QImage::Format_RGB32);
    img.fill(colour);
    addShot(img)->DoShowCursor = false;
  }
  for (int i = 0; i < 4; ++i) cache().GetShot(i)->usewatermark = false;
  PreferenceManager::SetPref("multisaveformat", QByteArray("PNGf"));
  // The same steps run twice: with the browser kept open, then with it closed before the click.
  for (bool browserClosed : {false, true}) {
    SCOPED_TRACE(browserClosed ? "browser closed before the export" : "browser open");
    class wImageBrowser* browser = browserWith({1, 2});
    browser->DoSave();
    QPointer<class wPicExporter> exporter = wPicExporter();
    ASSERT_TRUE(exporter && exporter->isVisible());
    // The strip's rows: shot i's thumbnail is centred at half the width across and
    // pitch * i + 10 + thumbnail / 2 down, with the strip scrolled to its top.
    ThumbViewer* strip = browser->Thumbnails;
    // Scrolled to the top so the row formula above holds.
    strip->SetOffset(0);
    const auto controlClick = [&](int shot) {
      // Thumbnails are the strip's width less 20. A 120-wide strip has 100-high thumbnails, so
      // shot 3 is clicked at pitch * 3 + 60 down.
      const int thumbnail = strip->width() - 20;
      QTest::mouseClick(strip, Qt::LeftButton, Qt::ControlModifier,
                        QPoint(strip->width() / 2, strip->pitch() * shot + 10 + thumbnail / 2));
    };
    // A Control-click toggles one mark and leaves the others.
    controlClick(1);  // unmarked
    controlClick(3);  // marked
    // After the two toggles, shots 2 and 3 are marked.
    ASSERT_EQ(strip->selected, (QVector<bool>{false, false, true, true}));
    if (browserClosed) {
      browser->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const QString folder = out.filePath(browserClosed ? "closed" : "open");
    ASSERT_TRUE(QDir().mkpath(folder));
    folderAnswer = folder;
    exporter->PushButton2->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"Untitled Image1.png", "Untitled Image2.png"}));
    for (int n = 1; n <= 2; ++n) {
      const QImage back(QStringLiteral("%1/Untitled Image%2.png").arg(folder).arg(n));
      ASSERT_EQ(back.size(), QSize(24, 16));
      // File n holds colours[n + 1], since files 1 and 2 are shots 2 and 3.
      EXPECT_EQ(back.pixel(0, 0), colours[n + 1]) << n;
      EXPECT_EQ(back.pixel(23, 15), colours[n + 1]) << n;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
  }
}

// The batch export keeps the shots chosen when Save was given: a new shot chosen in code while it
// waits (as a hot key's shot is) does not take their place, and a chosen shot deleted meanwhile is
// named instead of written, without using up a number.
TEST_F(BrowserCommands, BatchExportKeepsItsShotsAndNamesTheOnesDeletedMeanwhile) {
  const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 220), qRgb(230, 200, 0)};
  std::vector<std::shared_ptr<FinalShot>> shots;
  for (QRgb colour : colours) {
    QImage img(24, 16, QImage::Format_RGB32);
    img.fill(colour);
    shots.push_back(addShot(img));
    shots.back()->DoShowCursor = false;
    shots.back()->usewatermark = false;
  }
  class wImageBrowser* browser = browserWith({0, 1, 2});
  PreferenceManager::SetPref("multisaveformat", QByteArray("PNGf"));
  browser->DoSave();
  QPointer<class wPicExporter> exporter = wPicExporter();
  ASSERT_TRUE(exporter && exporter->isVisible());
  // A new shot chosen in code, which leaves one selected image.
  browser->Thumbnails->SelectImage(3);
  ASSERT_EQ(browser->SelectedImages.size(), 1u);
  // The second of the chosen shots leaves the cache, so three remain.
  cache().DeleteItem(shots[1]);
  ASSERT_EQ(cache().ItemCount(), 3);
  folderAnswer = out.path();
  exporter->PushButton2->click();

  // Shots 0 and 2 are numbered 1 and 2, with no gap for the deleted one.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), (QStringList{"Untitled Image1.png", "Untitled Image2.png"}));
  EXPECT_EQ(QImage(out.filePath("Untitled Image1.png")).pixel(0, 0), colours[0]);
  EXPECT_EQ(QImage(out.filePath("Untitled Image2.png")).pixel(0, 0), colours[2]);
  ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
  EXPECT_TRUE(messages[0].contains("deleted")) << messages[0].toStdString();
  EXPECT_FALSE(messages[0].contains(QFileInfo(shots[1]->Location()).fileName())) << messages[0].toStdString();
  // Named by its capture time, as the user knows it.
  EXPECT_TRUE(messages[0].contains(shots[1]->capturedate.toLocalTime().toString("HH:mm:ss"))) << messages[0].toStdString();
}

// Picture settings saved for a shot deleted while they were open: the user is told, and nothing
// is stored for it.
TEST_F(BrowserCommands, PropertiesOfAShotDeletedMeanwhileSayItWasDeleted) {
  auto shot = addShot(1, 200, 150);
  shot->usewatermark = false;
  addShot(2, 200, 150);
  class wImageBrowser* browser = browserWith({0});
  browser->showInfo();
  QPointer<class wPicProperties> dialog = wPicProperties();
  ASSERT_TRUE(dialog && dialog->isVisible());
  // Deleted while the dialog is still open.
  cache().DeleteItem(shot);
  // A change is made so that saving would have something to store.
  dialog->CheckBox2->setChecked(true);
  dialog->PushButton1->click();
  ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
  EXPECT_TRUE(messages[0].contains("deleted")) << messages[0].toStdString();
  // The deleted shot keeps its watermark off.
  EXPECT_FALSE(shot->usewatermark);
  EXPECT_TRUE(!dialog || !dialog->isVisible());
}

TEST_F(BrowserCommands, BatchExportPopupShowsNamesAndStoresCodes) {
  addShot(1);
  addShot(2);
  browserWith({0, 1});
  class wPicExporter* exporter = wPicExporter();
  QStringList rows;
  for (int i = 0; i < exporter->PopupMenu1->count(); ++i) rows << exporter->PopupMenu1->itemText(i);
  // Rows appear in this order, JPEG last.
  EXPECT_EQ(rows, (QStringList{"BMP", "PNG", "MacPaint", "Photoshop", "SGI", "Targa", "JPEG"}));
  // The code stored when each row is picked.
  const std::pair<const char*, const char*> picks[] = {{"Photoshop", "8BPS"}, {"SGI", ".SGI"}, {"Targa", "TPIC"},
                                                       {"MacPaint", "PNTG"}, {"BMP", "BMPf"}};
  for (const auto& [row, code] : picks) {
    exporter->PopupMenu1->setCurrentIndex(exporter->PopupMenu1->findText(row));
    EXPECT_EQ(pref("multisaveformat"), code) << row;
  }
}

// The typed name's extension decides the format; another extension gets the stored format's.
struct TypedCase {
  const char* stored;
  const char* typed;
  const char* written;
  QByteArray magic;  // at offset
  int offset;
};
void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.stored << " stored, " << c.typed << " typed"; }

class TypedExtension : public BrowserCommands, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedExtension, TheTypedExtensionTellsTheFormat) {
  const TypedCase c = GetParam();
  addShot(1, 60, 40);
  class wImageBrowser* browser = browserWith({0});
  PreferenceManager::SetPref("exportFormat", QByteArray(c.stored));
  // The save dialog answers with the typed name in the output folder.
  saveAnswer = out.filePath(QString::fromUtf8(c.typed));
  browser->DoSave();
  // Only the written name exists in the folder.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QString::fromUtf8(c.written)});
  const QByteArray bytes = readFile(out.filePath(QString::fromUtf8(c.written)));
  // Compared as hex so a failure prints readable bytes.
  EXPECT_EQ(bytes.mid(c.offset, c.magic.size()).toHex(), c.magic.toHex());
  EXPECT_EQ(pref("exportFormat"), c.stored) << "the remembered format stays";
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A known extension is kept as typed, in any letter case: "typed.JPEG" stays so. No extension gets
// the stored JPEG's ".jpg". An unknown one is kept and the stored format's is added: "typed.txt"
// becomes "typed.txt.png".
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedExtension,
    ::testing::Values(TypedCase{"PNGf", "typed.jpg", "typed.jpg", QByteArray("\xFF\xD8\xFF"), 0},
                      TypedCase{"PNGf", "typed.JPEG", "typed.JPEG", QByteArray("\xFF\xD8\xFF"), 0},
                      TypedCase{"JPEG", "typed.png", "typed.png", QByteArray("\x89PNG"), 0},
                      TypedCase{"JPEG", "typed.bmp", "typed.bmp", QByteArray("BM"), 0},
                      TypedCase{"JPEG", "typed.psd", "typed.psd", QByteArray("8BPS"), 0},
                      TypedCase{"JPEG", "typed.sgi", "typed.sgi", QByteArray("\x01\xDA"), 0},
                      TypedCase{"JPEG", "typed.pntg", "typed.pntg", QByteArray("PNTG"), 65},
                      TypedCase{"JPEG", "typed", "typed.jpg", QByteArray("\xFF\xD8\xFF"), 0},
                      TypedCase{"PNGf", "typed.txt", "typed.txt.png", QByteArray("\x89PNG"), 0}),
    [](const auto& info) {
      // Test names take only letters, digits and underscores, so every other character becomes
      // "_": PNGf with "typed.txt" gives PNGf_typed_txt.
      std::string name = std::string(info.param.stored) + "_" + info.param.typed;
      for (char& ch : name)
        if (!isalnum(uchar(ch))) ch = '_';
      return name;
    });

TEST_F(BrowserCommands, SaveDialogFiltersTheFormatThatIsWritten) {
  const std::pair<const char*, const char*> filters[] = {{"PNGf", "PNG (*.png)"}, {"JPEG", "JPEG (*.jpg)"},
                                                         {"TPIC", "Targa (*.tga)"}};
  // Each code's exporter gives its filter as the format name with its file pattern.
  for (const auto& [code, filter] : filters) EXPECT_EQ(GetQTGraphicsExporter(code)->NameFilter(), filter);
}

// The export window opens over the browser; Picture Settings centred on the main screen, wherever
// the browser is.
TEST_F(BrowserCommands, DialogsOfTheBrowserOpenOverItOrOnTheMainScreen) {
  addShot(1);
  addShot(2);
  class wImageBrowser* browser = browserWith({0, 1});
  // Wholly on the screen but off its centre, so the dialogs over it need no moving to stay on the
  // screen, and a dialog merely centred on the screen would be elsewhere.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The top-left of the screen's free area, far from its centre.
  browser->move(screen.topLeft());
  browser->show();
  QApplication::processEvents();
  browser->DoSave();
  class wPicExporter* exporter = wPicExporter();
  QApplication::processEvents();
  // The export window's centre lies within 4 pixels of the browser's.
  EXPECT_LE((exporter->frameGeometry().center() - browser->frameGeometry().center()).manhattanLength(), 4);
  // Checks that the browser is far enough off the screen's centre for the next check to tell the
  // two placements apart.
  ASSERT_GT((screen.center() - browser->frameGeometry().center()).manhattanLength(), 40);
  browser->showInfo();
  QApplication::processEvents();
  // Picture Settings is centred on the main screen instead.
  EXPECT_LE((wPicProperties()->frameGeometry().center() - screen.center()).manhattanLength(), 4);
}

// Reveal with no file manager and no default program says so.
TEST_F(BrowserCommands, RevealWithoutAFileManagerShowsAMessage) {
  addShot(1);
  class wImageBrowser* browser = browserWith({0});
  // A bus address that leads nowhere, so the file manager cannot be reached that way.
  FileManager::SetBusAddress("unix:path=/nonexistent/bus");
  // The opener fails as well, so neither route can reveal the folder.
  FileManager::SetOpener([](const QUrl&) { return false; });
  // This local list hides the fixture's messages and collects what the message box handler
  // receives.
  QStringList messages;
  MessageBoxes::SetHandler([&](const QString& text) { messages << text; });
  // The reveal is reached through the context menu's action text.
  browser->ContextualMenu1_Action(QStringLiteral("Show In File Manager"));
  MessageBoxes::SetHandler({});
  FileManager::SetBusAddress({});
  FileManager::SetOpener({});
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QLatin1String("file manager"))) << messages[0].toStdString();
}
}  // namespace

namespace {
// Made taller, shorter, wider, narrower or both, "Save Multiple Images" keeps every control at its
// laid-out place.
TEST_F(BrowserCommands, ExportWindowKeepsEveryControlsPlaceWhicheverWayItIsResized) {
  // Each control's laid-out top-left, in window coordinates.
  const struct {
    const char* name;
    QPoint laidOut;
  } controls[] = {
      {"StaticText2", {20, 14}}, {"EditField1", {20, 79}},  {"StaticText7", {285, 80}},
      {"StaticText1", {20, 113}}, {"PopupMenu1", {21, 160}}, {"PushButton1", {162, 160}},
      {"StaticText3", {21, 210}}, {"PushButton2", {21, 242}}, {"PushButton3", {140, 242}},
  };
  // Growths and shrinkages in width, height or both, ending back at the first size.
  const QSize changes[] = {{0, 150}, {0, -60}, {200, 0}, {-120, 0}, {250, 180}, {-120, -60}, {100, -40}, {0, 0}};
  class wPicExporter* exporter = wPicExporter();
  exporter->show();
  QApplication::processEvents();
  QMap<QString, QSize> sizes;
  // Sizes at the first layout, compared after each resize.
  for (const auto& c : controls) {
    QWidget* control = exporter->findChild<QWidget*>(QLatin1String(c.name));
    ASSERT_NE(control, nullptr) << c.name;
    sizes[c.name] = control->size();
  }
  const QSize first = exporter->size();
  // 345 by 282 is the size the window opens at.
  ASSERT_EQ(first, QSize(345, 282));
  for (const QSize change : changes) {
    SCOPED_TRACE(testing::Message() << "by " << change.width() << ", " << change.height());
    exporter->resize(first + change);
    QApplication::processEvents();
    for (const auto& c : controls) {
      QWidget* control = exporter->findChild<QWidget*>(QLatin1String(c.name));
      // Neither the place nor the size of any control moves with the window.
      EXPECT_EQ(control->pos(), c.laidOut) << c.name;
      EXPECT_EQ(control->size(), sizes[c.name]) << c.name;
    }
  }
  // The window is closed at the end, as the test found it before showing it.
  exporter->close();
}
}  // namespace
