// The browser's Save and drag-out as a user does them: the name typed into the save dialog, the
// format settings answered with Return and Escape, the drag made with the mouse on the preview.
#include "browser/BrowserFixture.h"

#include "browser/ThumbViewer.h"
#include "browser/ImageTools.h"
#include "platform/dialogs/Canvas.h"
#include "platform/desktop/Clipboard.h"
#include "platform/pictures/PrinterSetup.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/ReplaceQuestion.h"
#include "platform/desktop/DragItem.h"
#include "platform/pictures/ExportSettingsDialog.h"
#include "platform/pictures/QTGraphicsExporter.h"
#include "support/FakeKeyboard.h"
#include "support/HangGuard.h"
#include "support/UnprivilegedChild.h"
#include "support/WidgetMouse.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImageReader>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <ctime>
#include <unistd.h>

namespace {
class BrowserSaves : public BrowserTest {
protected:
  void SetUp() override {
    BrowserTest::SetUp();
    Keyboard::SetCurrent(&keys);
    PreferenceManager::SetPref("exportQuality", 900);
    FileDialogs::SetSaveHandler([this](const QString&) { return saveAnswer; });
    ReplaceQuestion::SetHandler([this](const QString& path) {
      asked << path;
      return replaceAnswer;
    });
  }
  void TearDown() override {
    QTGraphicsExporter::SetSettingsHandler({});
    PrintDialogs::SetHandler({});
    FileDialogs::SetSaveHandler({});
    ReplaceQuestion::SetHandler({});
    DragItem::SetHandler({});
    Keyboard::SetCurrent(nullptr);
    BrowserTest::TearDown();
  }
  // The browser with its one shot chosen.
  class wImageBrowser* browserWithOneShot(int w = 60, int h = 40) {
    addShot(1, w, h);
    class wImageBrowser* b = wImageBrowser();
    b->Thumbnails->selected.fill(false);
    b->Thumbnails->selected[0] = true;
    b->Thumbnails_SelectImage(cache().GetShot(0));
    return b;
  }

  FakeKeyboard keys;
  QTemporaryDir out;
  QString saveAnswer;
  bool replaceAnswer = false;
  QStringList asked;
};

// The first bytes that tell each format, as its own definition gives them.
struct FormatCase {
  const char* code;
  const char* extension;
  QByteArray magic;
  int offset;  // from the start; negative from the end
};
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.code; }

class SaveWithoutExtension : public BrowserSaves, public ::testing::WithParamInterface<FormatCase> {};

// A name typed without an extension gets the stored format's. The dialog only asked about the
// name as typed, so before a file of the completed name is replaced the user is asked: No keeps
// it, Yes replaces it.
TEST_P(SaveWithoutExtension, GetsTheFormatsExtensionAndAsksBeforeReplacingAFileOfThatName) {
  const FormatCase c = GetParam();
  class wImageBrowser* browser = browserWithOneShot();
  PreferenceManager::SetPref("exportFormat", QByteArray(c.code));
  const QString completed = out.filePath(QStringLiteral("shot.") + QLatin1String(c.extension));
  const auto holdsTheFormat = [&] {
    const QByteArray bytes = readFile(completed);
    const int at = c.offset >= 0 ? c.offset : int(bytes.size()) + c.offset;
    return bytes.mid(at, c.magic.size()).toHex() == c.magic.toHex();
  };

  saveAnswer = out.filePath("shot");
  browser->DoSave();
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(completed).fileName()});
  EXPECT_TRUE(holdsTheFormat());
  EXPECT_TRUE(asked.isEmpty());

  // The same name typed again, the question answered No: the file now there stays as it is.
  writeFile(completed, "an earlier picture");
  replaceAnswer = false;
  browser->DoSave();
  EXPECT_EQ(asked, QStringList{completed});
  EXPECT_EQ(readFile(completed), "an earlier picture");
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(completed).fileName()});

  // And answered Yes: the picture replaces it.
  asked.clear();
  replaceAnswer = true;
  browser->DoSave();
  EXPECT_EQ(asked, QStringList{completed});
  EXPECT_TRUE(holdsTheFormat());
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(completed).fileName()});
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(SevenFormats, SaveWithoutExtension,
                         ::testing::Values(FormatCase{"BMPf", "bmp", QByteArray("BM"), 0},
                                           FormatCase{"PNGf", "png", QByteArray("\x89PNG\r\n\x1a\n"), 0},
                                           FormatCase{"PNTG", "pntg", QByteArray("PNTG"), 65},
                                           FormatCase{"8BPS", "psd", QByteArray("8BPS"), 0},
                                           FormatCase{".SGI", "sgi", QByteArray("\x01\xDA"), 0},
                                           FormatCase{"TPIC", "tga", QByteArray("TRUEVISION-XFILE.", 17), -18},
                                           FormatCase{"JPEG", "jpg", QByteArray("\xFF\xD8\xFF"), 0}),
                         [](const auto& info) { return std::string(info.param.extension); });

// A link at the name is a name that is taken too, one that points nowhere included, though the
// dialog takes it for a free one: typed whole or without the extension, the user is asked, and only
// a yes replaces the link itself, never creating the file it names.
TEST_F(BrowserSaves, ALinkThatPointsNowhereIsATakenName) {
  class wImageBrowser* browser = browserWithOneShot();
  PreferenceManager::SetPref("exportFormat", QByteArray("PNGf"));
  const QString link = out.filePath("shot.png");
  const QString target = out.filePath("elsewhere.png");

  const struct {
    const char* typed;
    bool answer;
  } cases[] = {{"shot", false}, {"shot.png", false}, {"shot", true}, {"shot.png", true}};
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.typed) + (row.answer ? ", yes" : ", no"));
    if (!QFileInfo(link).isSymLink()) {
      QFile::remove(link);
      ASSERT_TRUE(QFile::link(target, link));
    }
    messages.clear();
    asked.clear();
    saveAnswer = out.filePath(QString::fromLatin1(row.typed));
    replaceAnswer = row.answer;
    browser->DoSave();
    EXPECT_EQ(asked.join('|').toStdString(), link.toStdString());
    EXPECT_FALSE(QFileInfo::exists(target)) << "written through the link";
    EXPECT_EQ(QFileInfo(link).isSymLink(), !row.answer);
    if (row.answer) {
      EXPECT_EQ(QImage(link).size(), QSize(60, 40));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
  }
}

// The format dialog as the user answers it: Return confirms what it shows, from whichever control
// has the focus, Escape cancels and leaves the exporter as it was.
TEST_F(BrowserSaves, TheFormatDialogAnswersReturnAndEscape) {
  const struct {
    const char* name;
    const char* control;  // the control the user changes with a key, and presses the key in
    Qt::Key change;
    Qt::Key key;
    bool confirmed;
    const char* format;
    int32_t quality;
  } cases[] = {
      // JPEG is the last row: Up picks Targa, the row above it.
      {"Return in the format list", "formats", Qt::Key_Up, Qt::Key_Return, true, "TPIC", 900},
      {"Enter in the format list", "formats", Qt::Key_Up, Qt::Key_Enter, true, "TPIC", 900},
      // Page Down moves the slider an eighth of its track.
      {"Return on the slider", "quality", Qt::Key_PageDown, Qt::Key_Return, true, "JPEG", 900 - 128},
      {"Escape in the format list", "formats", Qt::Key_Up, Qt::Key_Escape, false, "JPEG", 900},
      {"Escape on the slider", "quality", Qt::Key_PageDown, Qt::Key_Escape, false, "JPEG", 900}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTGraphicsExporter exporter(QStringLiteral("JPEG"));
    exporter.CompressionQuality = 900;
    bool answered = false, closedByKey = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<ExportSettingsDialog*>(QApplication::activeModalWidget());
      if (answered || !dialog || !dialog->isVisible()) return;
      answered = true;
      QWidget* control = dialog->findChild<QWidget*>(QLatin1String(c.control));
      control->setFocus(Qt::TabFocusReason);
      QTest::keyClick(control, c.change);
      QTest::keyClick(control, c.key);
      // A key the dialog let pass leaves it open: closed here, so the test goes on to fail.
      closedByKey = !dialog->isVisible();
      if (!closedByKey) dialog->done(-1);
    });
    poll.start();
    bool confirmed = false;
    {
      HangGuard guard("the format dialog did not close on the key", std::chrono::seconds(10));
      confirmed = exporter.RequestSettings();
    }
    poll.stop();
    ASSERT_TRUE(answered) << "the format dialog was not shown";
    EXPECT_TRUE(closedByKey);
    EXPECT_EQ(confirmed, c.confirmed);
    EXPECT_EQ(exporter.OutputFileType(), QLatin1String(c.format));
    EXPECT_EQ(exporter.CompressionQuality, c.quality);
  }
}

// The drag-out folder in the temporary folder holds the user's pictures: whatever the umask, and
// whatever mode an earlier folder of ours had, it is the user's and 0700 on disk after a drag.
// Another user's folder or a link at its name is not used, and stays as it was.
struct DragFolderCase {
  const char* name;
  mode_t umask;
  enum Before { Missing, OursOpen, OthersOpen, LinkToOurs } before;
  bool used;
};
void PrintTo(const DragFolderCase& c, std::ostream* out) { *out << c.name; }

class DragFolder : public BrowserSaves, public ::testing::WithParamInterface<DragFolderCase> {};

TEST_P(DragFolder, IsTheUsersAndPrivateOnDisk) {
  const DragFolderCase c = GetParam();
  if (c.before == DragFolderCase::OthersOpen && ::geteuid() != 0)
    GTEST_SKIP() << "needs root to make a folder of another user";
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  struct TmpDir {
    QByteArray old = qgetenv("TMPDIR");
    explicit TmpDir(const QString& path) { qputenv("TMPDIR", path.toUtf8()); }
    ~TmpDir() { old.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", old); }
  } useTmp(tmp.path());
  const QString folder = tmp.filePath(QStringLiteral("vellicor-drag-%1").arg(::getuid()));
  const QByteArray folderName = QFile::encodeName(folder);
  const QString elsewhere = tmp.filePath("elsewhere");
  switch (c.before) {
    case DragFolderCase::Missing: break;
    case DragFolderCase::OursOpen:
    case DragFolderCase::OthersOpen:
      ASSERT_EQ(::mkdir(folderName.constData(), 0777), 0);
      ASSERT_EQ(::chmod(folderName.constData(), 0777), 0);
      if (c.before == DragFolderCase::OthersOpen) {
        ASSERT_EQ(::chown(folderName.constData(), UnprivilegedChild::kNobody, UnprivilegedChild::kNobody), 0);
      }
      break;
    case DragFolderCase::LinkToOurs:
      ASSERT_EQ(::mkdir(QFile::encodeName(elsewhere).constData(), 0777), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0777), 0);
      ASSERT_TRUE(QFile::link(elsewhere, folder));
      break;
  }
  class wImageBrowser* browser = browserWithOneShot(60, 50);
  QList<DragItem> drags;
  DragItem::SetHandler([&](const DragItem& item) { drags << item; });

  // The press and a move with the button held, as the window system delivers them to the preview.
  const mode_t oldMask = ::umask(c.umask);
  SendMouse(browser->Canvas1, QEvent::MouseButtonPress, QPoint(30, 30));
  SendMouse(browser->Canvas1, QEvent::MouseMove, QPoint(34, 33));
  SendMouse(browser->Canvas1, QEvent::MouseButtonRelease, QPoint(34, 33));
  ::umask(oldMask);

  ASSERT_EQ(drags.size(), 1);
  EXPECT_FALSE(drags[0].Picture.isNull());
  struct stat st {};
  ASSERT_EQ(::lstat(folderName.constData(), &st), 0);
  if (c.used) {
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(QFileInfo(drags[0].FolderItem).absolutePath(), folder);
    EXPECT_EQ(QImageReader(drags[0].FolderItem).format(), "jpeg");
    EXPECT_EQ(QImage(drags[0].FolderItem).size(), QSize(60, 50));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
  } else {
    // Not used, not changed: the picture alone is dragged and the user hears why.
    EXPECT_TRUE(drags[0].FolderItem.isEmpty()) << drags[0].FolderItem.toStdString();
    EXPECT_EQ(messages.size(), 1);
    if (c.before == DragFolderCase::LinkToOurs) {
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      ASSERT_EQ(::stat(QFile::encodeName(elsewhere).constData(), &st), 0);
    } else {
      EXPECT_EQ(st.st_uid, uid_t(UnprivilegedChild::kNobody));
    }
    EXPECT_EQ(st.st_mode & 07777, 0777u) << std::oct << (st.st_mode & 07777);
    EXPECT_TRUE(QDir(c.before == DragFolderCase::LinkToOurs ? elsewhere : folder).isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DragFolder,
    ::testing::Values(DragFolderCase{"NewUnderUmask0", 0, DragFolderCase::Missing, true},
                      DragFolderCase{"NewUnderUmask022", 022, DragFolderCase::Missing, true},
                      DragFolderCase{"OursLeftOpenUnderUmask0", 0, DragFolderCase::OursOpen, true},
                      DragFolderCase{"OursLeftOpenUnderUmask022", 022, DragFolderCase::OursOpen, true},
                      DragFolderCase{"AnotherUsers", 022, DragFolderCase::OthersOpen, false},
                      DragFolderCase{"ALinkToAFolderOfOurs", 022, DragFolderCase::LinkToOurs, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Save, Copy and Print as the user reaches them: a click on the toolbar's button, or a right-click
// in the preview and a click on the menu's row. Each acts on the previewed picture.
TEST_F(BrowserSaves, ToolbarButtonsAndContextMenuRowsActOnThePreviewedPicture) {
  const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
  if (pdfinfo.isEmpty()) GTEST_SKIP() << "poppler-utils is not installed";
  class wImageBrowser* browser = browserWithOneShot(60, 40);
  browser->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(browser));
  PreferenceManager::SetPref("exportFormat", QByteArray("PNGf"));
  const QImage previewed = browser->CurrentlyDisplayedImage.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(previewed.size(), QSize(60, 40));
  int printed = 0;
  PrintDialogs::SetHandler([&](QPrinter* printer) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(out.filePath(QStringLiteral("printed%1.pdf").arg(++printed)));
    return true;
  });
  const auto pages = [&](const QString& pdf) {
    QProcess info;
    info.start(pdfinfo, {pdf});
    if (!info.waitForFinished(30000)) return -1;
    for (const QByteArray& line : info.readAllStandardOutput().split('\n'))
      if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
  };
  const struct {
    const char* way;
    const char* command;  // the toolbar's item, or the menu's row
  } cases[] = {{"toolbar", "SaveItem"}, {"toolbar", "CopyItem"}, {"toolbar", "PrintItem"},
               {"menu", "Save..."},     {"menu", "Copy"},       {"menu", "Print..."}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.way) + " " + c.command);
    ++n;
    Clipboard::SetImage(picture(99, 5, 5));
    const int printedBefore = printed;
    saveAnswer = out.filePath(QStringLiteral("saved%1.png").arg(n));
    if (QLatin1String(c.way) == QLatin1String("toolbar")) {
      QAction* item = browser->ImageTools1->findChild<QAction*>(QLatin1String(c.command));
      ASSERT_TRUE(item);
      auto* button = qobject_cast<QToolButton*>(browser->ImageTools1->widgetForAction(item));
      ASSERT_TRUE(button);
      QTest::mouseClick(button, Qt::LeftButton);
    } else {
      QTest::mouseClick(browser->Canvas1, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
      QMenu* menu = browser->ContextualMenu1;
      ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000)) << "no menu";
      QAction* row = nullptr;
      for (QAction* a : menu->actions())
        if (a->text() == QLatin1String(c.command)) row = a;
      ASSERT_TRUE(row);
      QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(row).center());
      EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 2000));
    }
    const QString command = QString::fromLatin1(c.command);
    const bool save = command.startsWith("Save"), copy = command.startsWith("Copy");
    EXPECT_EQ(QImage(saveAnswer).convertToFormat(QImage::Format_RGB32), save ? previewed : QImage());
    EXPECT_EQ(Clipboard::Image() == previewed, copy);
    EXPECT_EQ(printed - printedBefore, save || copy ? 0 : 1);
    if (!save && !copy) {
      EXPECT_EQ(pages(out.filePath(QStringLiteral("printed%1.pdf").arg(printed))), 1);
    }
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// The question before a taken name is replaced, answered with keys: Return and Escape keep what is
// there, only Y (the Yes button's letter) replaces it.
TEST_F(BrowserSaves, TheReplaceQuestionKeepsTheFileUnlessYesIsChosen) {
  ReplaceQuestion::SetHandler({});
  const struct {
    Qt::Key key;
    bool replace;
  } cases[] = {{Qt::Key_Return, false}, {Qt::Key_Enter, false}, {Qt::Key_Escape, false}, {Qt::Key_Y, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
    bool answered = false, closedByKey = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (answered || !box || !box->isVisible()) return;
      answered = true;
      EXPECT_TRUE(box->text().contains("kept.png")) << box->text().toStdString();
      QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : box;
      QTest::keyClick(focus, c.key);
      // A button's letter clicks it the way a click shows, a moment later.
      closedByKey = QTest::qWaitFor([&] { return !box->isVisible(); }, 1000);
      if (!closedByKey) box->done(-1);
    });
    poll.start();
    bool replace = false;
    {
      HangGuard guard("the question did not close on the key", std::chrono::seconds(10));
      replace = ReplaceQuestion::Ask(out.filePath("kept.png"));
    }
    poll.stop();
    ASSERT_TRUE(answered) << "the question was not shown";
    EXPECT_TRUE(closedByKey);
    EXPECT_EQ(replace, c.replace);
  }
}

// The drag's file is named from the local date and time, never UTC's: in zones east and west of
// UTC, where the local date is another day. The names are worked out by hand from the zone's offset.
TEST_F(BrowserSaves, TheDragsFileIsNamedFromTheLocalDateAndTime) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  struct Env {
    const char* name;
    QByteArray old;
    Env(const char* n, const QByteArray& value) : name(n), old(qgetenv(n)) { qputenv(n, value); }
    ~Env() {
      old.isNull() ? qunsetenv(name) : qputenv(name, old);
      ::tzset();
    }
  } useTmp("TMPDIR", tmp.path().toUtf8());
  class wImageBrowser* browser = browserWithOneShot();
  QList<DragItem> drags;
  DragItem::SetHandler([&](const DragItem& item) { drags << item; });
  const struct {
    const char* zone;  // POSIX form: the offset is what is added to local time to give UTC
    int64_t utc;
    const char* name;
  } cases[] = {
      // 5 March 2007, 20:30:00 UTC is 02:15 on the 6th at UTC+5:45.
      {"VLC-5:45", 1173126600, "2007-3-6-2-15.jpg"},
      // 5 March 2007, 09:07:30 UTC is 23:07 on the 4th at UTC-10.
      {"VLC+10", 1173085650, "2007-3-4-23-7.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    Env zone("TZ", c.zone);
    ::tzset();
    clock.now = c.utc;
    drags.clear();
    SendMouse(browser->Canvas1, QEvent::MouseButtonPress, QPoint(30, 30));
    SendMouse(browser->Canvas1, QEvent::MouseMove, QPoint(31, 30));
    SendMouse(browser->Canvas1, QEvent::MouseButtonRelease, QPoint(31, 30));
    ASSERT_EQ(drags.size(), 1);
    EXPECT_EQ(QFileInfo(drags[0].FolderItem).fileName().toStdString(), c.name);
    EXPECT_TRUE(QFileInfo(drags[0].FolderItem).isFile());
  }
}

// Control-Shift-S asks for the format again, as its Shift says, even when Shift is up again by the
// time the key is handled; Control-S alone does not.
TEST_F(BrowserSaves, ControlShiftSAsksForTheFormatWhateverIsHeldLater) {
  class wImageBrowser* browser = browserWithOneShot();
  PreferenceManager::SetPref("exportFormat", QByteArray("PNGf"));
  browser->show();
  browser->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
  QStringList shown;
  QTGraphicsExporter::SetSettingsHandler([&](QTGraphicsExporter& e) {
    shown << e.OutputFileType();
    return false;  // Cancel: nothing is saved
  });
  int saveDialogs = 0;
  FileDialogs::SetSaveHandler([&](const QString&) {
    ++saveDialogs;
    return QString();
  });
  const struct {
    Qt::KeyboardModifiers modifiers;
    bool formatAsked;
  } cases[] = {{Qt::ControlModifier | Qt::ShiftModifier, true}, {Qt::ControlModifier, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QKeySequence(QKeyCombination(c.modifiers, Qt::Key_S)).toString().toStdString());
    shown.clear();
    saveDialogs = 0;
    keys.shift = false;  // let go already
    QTest::keyClick(browser->Canvas1, Qt::Key_S, c.modifiers);
    EXPECT_EQ(shown, c.formatAsked ? QStringList{"PNGf"} : QStringList{});
    EXPECT_EQ(saveDialogs, c.formatAsked ? 0 : 1);
  }
  EXPECT_EQ(PreferenceManager::GetPref("exportFormat").toByteArray(), "PNGf");
}
}  // namespace
