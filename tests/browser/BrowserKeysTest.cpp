#include "browser/BrowserFixture.h"

#include "browser/ImageTools.h"
#include "browser/ThumbViewer.h"
#include "browser/wAskDelete.h"
#include "browser/wPicExporter.h"
#include "hotkeys/Themes.h"
#include "movie/wMovieDisplay.h"
#include "movie/wMovieSetup.h"
#include "platform/desktop/Clipboard.h"
#include "platform/dialogs/Canvas.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/pictures/PrinterSetup.h"
#include "prefs/CrashReporter.h"
#include "prefs/wAbout.h"
#include "prefs/wPreferences.h"
#include "prefs/wSplash.h"
#include "shell/App.h"
#include "shell/MenuBar1.h"
#include "support/FakeKeyboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

#include <cstdlib>
#include <ctime>

// The browser, its delete question and its Info window driven by keys and clicks on the real
// widgets, checked by what stays on disk and what the windows show.
namespace {
class BrowserKeys : public BrowserTest {
protected:
  void SetUp() override {
    BrowserTest::SetUp();
    Keyboard::SetCurrent(&keys);
    PreferenceManager::SetPref("warndelete", true);
  }
  void TearDown() override {
    wAskDelete::SetHandler({});
    Keyboard::SetCurrent(nullptr);
    BrowserTest::TearDown();
  }
  // The browser in front, as the user has it.
  class wImageBrowser* openBrowser() {
    class wImageBrowser* b = wImageBrowser();
    b->Show();
    QApplication::setActiveWindow(b);
    return b;
  }
  // A click in the middle of a row of the 100-pixel strip (rows 90 pixels apart, 10 from the top).
  static void clickRow(class wImageBrowser* b, int row, Qt::KeyboardModifiers held = {}) {
    QTest::mouseClick(b->Thumbnails, Qt::LeftButton, held, QPoint(50, 10 + 90 * row + 40));
  }
  QString trashInfo(const QString& name) const { return xdg.data() + "/Trash/info/" + name + ".trashinfo"; }

  FakeKeyboard keys;
};

struct DeleteKeyCase {
  const char* name;
  enum Trigger { Key, ContextRow } trigger;
  Qt::Key key;              // pressed in the browser when the trigger is a key
  const char* focus;        // the control the key is pressed in: "Thumbnails" or "Canvas1"
  bool warn;                // "warndelete"
  Qt::Key answer;           // pressed in the delete question; Qt::Key_unknown: none
  bool asked;
  bool deleted;
};
void PrintTo(const DeleteKeyCase& c, std::ostream* out) { *out << c.name; }

class DeleteKeys : public BrowserKeys, public ::testing::WithParamInterface<DeleteKeyCase> {};

// Shots 1 and 2 of four are chosen with a click and a Shift-click, then the key (or the context
// menu's row) deletes them, the question answered by its keys.
TEST_P(DeleteKeys, TheChosenShotsGoToTheTrashOnlyWhenTheUserSaysSo) {
  const DeleteKeyCase c = GetParam();
  PreferenceManager::SetPref("warndelete", c.warn);
  std::vector<std::shared_ptr<FinalShot>> shots;
  for (int i = 0; i < 4; ++i) shots.push_back(addShot(i, 31 + i, 20));
  struct Kept {
    QString path;
    QByteArray bytes;
  };
  std::vector<Kept> chosen;
  for (int i : {1, 2}) chosen.push_back({shots[size_t(i)]->Location(), readFile(shots[size_t(i)]->Location())});
  ASSERT_FALSE(chosen[0].bytes.isEmpty());

  class wImageBrowser* b = openBrowser();
  clickRow(b, 1);
  keys.shift = true;
  clickRow(b, 2, Qt::ShiftModifier);
  keys.shift = false;
  ASSERT_EQ(b->SelectedImages, (std::vector<std::shared_ptr<FinalShot>>{shots[1], shots[2]}));

  int asked = 0;
  wAskDelete::SetHandler([&](wAskDelete& dialog) {
    ++asked;
    dialog.show();
    if (c.answer == Qt::Key_unknown) return;
    QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    QTest::keyClick(target, c.answer, c.answer == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
  });

  if (c.trigger == DeleteKeyCase::Key) {
    auto* focus = b->findChild<QWidget*>(QLatin1String(c.focus));
    ASSERT_TRUE(focus);
    if (focus == b->Canvas1) QTest::mouseClick(b->Canvas1, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::keyClick(focus, c.key);
  } else {
    QTest::mouseClick(b->Canvas1, Qt::RightButton, {}, QPoint(200, 150));
    ASSERT_TRUE(b->ContextualMenu1->isVisible());
    QAction* row = nullptr;
    for (QAction* a : b->ContextualMenu1->actions())
      if (a->text() == "Delete") row = a;
    ASSERT_TRUE(row);
    QTest::mouseClick(b->ContextualMenu1, Qt::LeftButton, {}, b->ContextualMenu1->actionGeometry(row).center());
  }

  EXPECT_EQ(asked, c.asked ? 1 : 0);
  const QByteArray index = readFile(indexPath());
  for (const Kept& k : chosen) {
    const QString name = QFileInfo(k.path).fileName();
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(QFileInfo::exists(k.path), !c.deleted);
    EXPECT_EQ(index.contains(name.toUtf8()), !c.deleted);
    if (!c.deleted) {
      EXPECT_EQ(readFile(k.path), k.bytes);
      EXPECT_FALSE(QFileInfo::exists(xdg.trashFiles() + "/" + name));
      EXPECT_FALSE(QFileInfo::exists(trashInfo(name)));
      continue;
    }
    // The very file is in the Trash, and its entry names where it came from.
    EXPECT_EQ(readFile(xdg.trashFiles() + "/" + name), k.bytes);
    const QRegularExpressionMatch from =
        QRegularExpression("\nPath=([^\n]*)\n").match(QString::fromLatin1(readFile(trashInfo(name))));
    ASSERT_TRUE(from.hasMatch());
    EXPECT_EQ(QUrl::fromPercentEncoding(from.captured(1).toLatin1()), QFileInfo(k.path).absoluteFilePath());
  }
  EXPECT_EQ(cache().ItemCount(), c.deleted ? 2 : 4);
  // After a delete the shot that took the first deleted one's place is chosen and shown.
  EXPECT_EQ(b->LastImage, c.deleted ? shots[3] : shots[2]);
  EXPECT_EQ(b->picsize->text(), c.deleted ? "34 X 20" : "33 X 20");
}

INSTANTIATE_TEST_SUITE_P(
    Browser, DeleteKeys,
    ::testing::Values(
        DeleteKeyCase{"DeleteInTheStripThenReturn", DeleteKeyCase::Key, Qt::Key_Delete, "Thumbnails", true,
                      Qt::Key_Return, true, true},
        DeleteKeyCase{"BackspaceInTheStripThenReturn", DeleteKeyCase::Key, Qt::Key_Backspace, "Thumbnails", true,
                      Qt::Key_Return, true, true},
        DeleteKeyCase{"DeleteInThePreviewThenKeypadEnter", DeleteKeyCase::Key, Qt::Key_Delete, "Canvas1", true,
                      Qt::Key_Enter, true, true},
        DeleteKeyCase{"BackspaceInThePreviewThenEscape", DeleteKeyCase::Key, Qt::Key_Backspace, "Canvas1", true,
                      Qt::Key_Escape, true, false},
        DeleteKeyCase{"DeleteThenEscape", DeleteKeyCase::Key, Qt::Key_Delete, "Thumbnails", true, Qt::Key_Escape,
                      true, false},
        DeleteKeyCase{"DeleteWithoutTheQuestion", DeleteKeyCase::Key, Qt::Key_Delete, "Thumbnails", false,
                      Qt::Key_unknown, false, true},
        DeleteKeyCase{"ContextRowThenReturn", DeleteKeyCase::ContextRow, Qt::Key_unknown, "", true, Qt::Key_Return,
                      true, true},
        DeleteKeyCase{"ReturnDeletesNothing", DeleteKeyCase::Key, Qt::Key_Return, "Thumbnails", false,
                      Qt::Key_unknown, false, false},
        DeleteKeyCase{"ArrowDeletesNothing", DeleteKeyCase::Key, Qt::Key_Down, "Thumbnails", false, Qt::Key_unknown,
                      false, false},
        DeleteKeyCase{"LetterDDeletesNothing", DeleteKeyCase::Key, Qt::Key_D, "Canvas1", false, Qt::Key_unknown,
                      false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Unticking the question's box with the mouse and leaving with Escape keeps the shots and stops
// the question for the next delete, which then deletes at once.
TEST_F(BrowserKeys, TheQuestionsBoxClickedOffAsksNoMore) {
  addShot(1);
  const auto second = addShot(2);
  class wImageBrowser* b = openBrowser();
  clickRow(b, 1);
  int asked = 0;
  wAskDelete::SetHandler([&](wAskDelete& dialog) {
    ++asked;
    dialog.show();
    ASSERT_TRUE(dialog.CheckBox1->isChecked());
    QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton, {}, QPoint(8, dialog.CheckBox1->height() / 2));
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  QTest::keyClick(b->Thumbnails, Qt::Key_Delete);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(cache().ItemCount(), 2);
  EXPECT_FALSE(PreferenceManager::GetPref("warndelete").toBool());
  QTest::keyClick(b->Thumbnails, Qt::Key_Delete);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(cache().ItemCount(), 1);
  EXPECT_TRUE(QFileInfo::exists(xdg.trashFiles() + "/" + QFileInfo(second->Location()).fileName()));
}

// A Trash that takes nothing: the Delete key keeps the shot listed with its file, tells the user,
// and leaves no Trash entry behind for a file that is not there.
TEST_F(BrowserKeys, DeleteIntoABrokenTrashKeepsTheShotAndLeavesNoEntry) {
  PreferenceManager::SetPref("warndelete", false);
  const auto shot = addShot(1);
  const QByteArray bytes = readFile(shot->Location());
  QDir().mkpath(xdg.data() + "/Trash");
  writeFile(xdg.trashFiles(), "not a folder");
  class wImageBrowser* b = openBrowser();
  clickRow(b, 0);
  QTest::keyClick(b->Thumbnails, Qt::Key_Delete);
  EXPECT_EQ(cache().ItemCount(), 1);
  EXPECT_EQ(readFile(shot->Location()), bytes);
  EXPECT_TRUE(readFile(indexPath()).contains(QFileInfo(shot->Location()).fileName().toUtf8()));
  EXPECT_EQ(QDir(xdg.data() + "/Trash/info").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_FALSE(messages[0].contains(QFileInfo(shot->Location()).fileName())) << messages[0].toStdString();
  // Named by its capture time, as the user knows it.
  EXPECT_TRUE(messages[0].contains(shot->capturedate.toLocalTime().toString("HH:mm:ss"))) << messages[0].toStdString();
}

// With nothing in the cache the Delete key asks nothing and changes nothing.
TEST_F(BrowserKeys, DeleteWithAnEmptyCacheAsksNothing) {
  class wImageBrowser* b = openBrowser();
  int asked = 0;
  wAskDelete::SetHandler([&](wAskDelete&) { ++asked; });
  QTest::keyClick(b->Thumbnails, Qt::Key_Delete);
  QTest::keyClick(b->Canvas1, Qt::Key_Backspace);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(QFileInfo::exists(xdg.trashFiles()));
}

QRgb plainColour(int i) { return qRgb(30 * i + 15, 220 - 25 * i, 40 + 20 * i); }

// A thumbnail under the selection: grey 100 over it at 75/255.
bool darkenedFrom(QRgb seen, QRgb plain) {
  const auto mix = [](int v) { return v + (100 - v) * 75 / 255; };
  return qAbs(qRed(seen) - mix(qRed(plain))) <= 1 && qAbs(qGreen(seen) - mix(qGreen(plain))) <= 1 &&
         qAbs(qBlue(seen) - mix(qBlue(plain))) <= 1;
}

// Scrolled by the wheel, a click chooses the shot whose thumbnail is under the pointer; a delete
// then chooses the next shot and brings it into view when it was scrolled out.
TEST_F(BrowserKeys, AScrolledStripChoosesWhatIsUnderThePointerAndShowsTheShotChosenAfterADelete) {
  PreferenceManager::SetPref("warndelete", false);
  std::vector<std::shared_ptr<FinalShot>> shots;
  for (int i = 0; i < 8; ++i) {
    QImage plain(80, 80, QImage::Format_RGB32);
    plain.fill(plainColour(i));
    shots.push_back(addShot(plain));
  }
  class wImageBrowser* b = openBrowser();
  const auto turn = [&](int delta) {
    const QPoint at(50, 100);
    QWheelEvent wheel(at, b->Thumbnails->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(b->Thumbnails, &wheel);
  };
  const auto shotShownAt = [&](QPoint at) {
    const QRgb seen = PixelAt(b->Thumbnails->grab().toImage(), at.x(), at.y()) & 0xffffff;
    for (int i = 0; i < 8; ++i)
      if (seen == (plainColour(i) & 0xffffff)) return i;
    return -1;
  };
  turn(-240);
  ASSERT_GT(b->Thumbnails->Offset, 0);
  for (const QPoint at : {QPoint(50, 200), QPoint(50, 30)}) {
    const int under = shotShownAt(at);
    ASSERT_GE(under, 0) << at.y();
    QTest::mouseClick(b->Thumbnails, Qt::LeftButton, {}, at);
    EXPECT_EQ(b->LastImage, shots[size_t(under)]) << at.y();
  }
  // The shot chosen last is scrolled out of view, then deleted.
  const int chosen = int(std::find(shots.begin(), shots.end(), b->LastImage) - shots.begin());
  turn(+2400);
  ASSERT_EQ(b->Thumbnails->Offset, 0);
  turn(-2400);
  QTest::keyClick(b->Thumbnails, Qt::Key_Delete);
  ASSERT_EQ(cache().ItemCount(), 7);
  EXPECT_EQ(b->LastImage, shots[size_t(chosen + 1)]);
  const QImage strip = b->Thumbnails->grab().toImage();
  bool inView = false;
  for (int y = 0; y < b->Thumbnails->height() && !inView; ++y)
    inView = darkenedFrom(PixelAt(strip, 50, y), plainColour(chosen + 1));
  EXPECT_TRUE(inView) << "the shot chosen after the delete is not in view";
}

// A secondary click on the window beside its controls (under the read-outs) opens the context
// menu too; its Info row, clicked, opens the Info window of the chosen shot.
TEST_F(BrowserKeys, ASecondaryClickBesideTheControlsOpensTheMenuWhoseInfoRowWorks) {
  addShot(1);
  const auto second = addShot(2);
  class wImageBrowser* b = openBrowser();
  clickRow(b, 1);
  QWidget* content = b->centralWidget();
  const QPoint beside(content->width() - 20, content->height() - 10);
  ASSERT_EQ(content->childAt(beside), nullptr);
  QTest::mouseClick(content, Qt::RightButton, {}, beside);
  ASSERT_TRUE(b->ContextualMenu1->isVisible());
  QAction* info = b->ContextualMenu1->actions().value(0);
  ASSERT_TRUE(info);
  ASSERT_EQ(info->text(), "Info...");
  QTest::mouseClick(b->ContextualMenu1, Qt::LeftButton, {}, b->ContextualMenu1->actionGeometry(info).center());
  EXPECT_FALSE(b->ContextualMenu1->isVisible());
  EXPECT_TRUE(wPicProperties()->isVisible());
  EXPECT_EQ(wPicProperties()->shot, second);
}

// The scroll bar's handle dragged with the mouse scrolls the strip while the button is held, and a
// drag that ends below the window leaves the strip at its end, the last shot in view.
TEST_F(BrowserKeys, DraggingTheScrollBarsHandleScrollsLiveAndEndsOutsideTheWindow) {
  for (int i = 0; i < 8; ++i) {
    QImage plain(80, 80, QImage::Format_RGB32);
    plain.fill(plainColour(i));
    addShot(plain);
  }
  class wImageBrowser* b = openBrowser();
  QScrollBar* bar = b->ScrollBar1;
  ASSERT_FALSE(bar->isHidden());
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = Qt::Vertical;
  option.subControls = QStyle::SC_All;
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
  ASSERT_FALSE(handle.isEmpty());
  const QPoint grip = handle.center();
  QTest::mousePress(bar, Qt::LeftButton, {}, grip);
  QTest::mouseMove(bar, grip + QPoint(0, 40));
  const int live = b->Thumbnails->Offset;
  EXPECT_GT(live, 0) << "the strip did not follow the handle while it was held";
  EXPECT_EQ(live, bar->value());
  // Let go far below the bar, outside the window.
  const QPoint outside(grip.x(), b->height() + 200);
  QTest::mouseMove(bar, outside);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, outside);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(b->Thumbnails->Offset, 8 * 90 + 10 - b->Thumbnails->height());
  const QImage strip = b->Thumbnails->grab().toImage();
  EXPECT_EQ(PixelAt(strip, 50, b->Thumbnails->height() - 12) & 0xffffff, plainColour(7) & 0xffffff);
}

// The time zone of this process, set for one test and put back after it.
class LocalZone {
public:
  explicit LocalZone(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~LocalZone() {
    if (had_) qputenv("TZ", old_);
    else qunsetenv("TZ");
    tzset();
  }

private:
  bool had_;
  QByteArray old_;
};

// The calendar date of an instant in a zone, as the system's date command tells it.
QDate dateIn(const char* zone, qint64 seconds) {
  QProcess date;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TZ", zone);
  env.insert("LC_ALL", "C");
  date.setProcessEnvironment(env);
  date.start("date", {"-d", QStringLiteral("@%1").arg(seconds), "+%Y-%m-%d"});
  if (!date.waitForFinished(5000)) return {};
  return QDate::fromString(QString::fromLatin1(date.readAllStandardOutput().trimmed()), Qt::ISODate);
}

struct ZoneCase {
  const char* zone;
  qint64 captured;  // an instant whose date there differs from its date in UTC
};
void PrintTo(const ZoneCase& c, std::ostream* out) { *out << c.zone; }

class InfoDate : public BrowserKeys, public ::testing::WithParamInterface<ZoneCase> {};

// The Info button shows the date the shot was taken on where the user is, also after the index
// was read back by a new cache.
TEST_P(InfoDate, IsTheCaptureDateInTheLocalZone) {
  const ZoneCase c = GetParam();
  LocalZone zone(c.zone);
  const QDate local = dateIn(c.zone, c.captured);
  ASSERT_TRUE(local.isValid());
  ASSERT_NE(local, dateIn("UTC", c.captured)) << "the case does not tell the zones apart";
  const QString expected = QLocale::system().toString(local, QLocale::ShortFormat);

  clock.now = c.captured - 1;
  addShot(1);
  for (int restart = 0; restart < 2; ++restart) {
    SCOPED_TRACE(restart ? "after the index was read again" : "as taken");
    if (restart) {
      delete wImageBrowser();
      delete wPicProperties();
      GlobalCapture::ReleaseGlobalCache();
      makeCache();
      ASSERT_EQ(cache().ItemCount(), 1);
    }
    class wImageBrowser* b = openBrowser();
    QWidget* info = b->ImageTools1->widgetForAction(b->ImageTools1->InfoItem);
    ASSERT_TRUE(info);
    QTest::mouseClick(info, Qt::LeftButton);
    class wPicProperties* dialog = wPicProperties();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->datetext->text(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, InfoDate,
                         ::testing::Values(
                             // 2026-12-15 12:30 UTC is the 16th in Auckland (UTC+13 in summer).
                             ZoneCase{"Pacific/Auckland", 1797337800},
                             // 2026-12-16 02:00 UTC is still the 15th in St. John's (UTC-3:30).
                             ZoneCase{"America/St_Johns", 1797386400}),
                         [](const auto& info) {
                           return info.param.zone[0] == 'P' ? std::string("Auckland") : std::string("StJohns");
                         });

struct InfoKeyCase {
  const char* name;
  const char* field;  // "EditField2" or "EditField3"
  Qt::Key key;        // pressed in the field
  Qt::Key leave;      // pressed afterwards, in the field: Return saves, Escape cancels
  bool saved;
};
void PrintTo(const InfoKeyCase& c, std::ostream* out) { *out << c.name; }

class InfoKeys : public BrowserKeys, public ::testing::WithParamInterface<InfoKeyCase> {};

// Any key in a field turns its mark on; Return keeps the edit in the shot and in the index,
// Escape drops it.
TEST_P(InfoKeys, AKeyInAFieldTurnsItsMarkOnAndReturnOrEscapeEnds) {
  const InfoKeyCase c = GetParam();
  const auto shot = addShot(1, 200, 150);
  shot->SetMousePos(512, 634);
  shot->DoShowCursor = false;
  shot->usewatermark = false;
  shot->WatermarkString = "Mine";
  ASSERT_TRUE(cache().SavePicData());
  const QByteArray indexBefore = readFile(indexPath());
  class wImageBrowser* b = openBrowser();
  QTest::mouseClick(b->ImageTools1->widgetForAction(b->ImageTools1->InfoItem), Qt::LeftButton);
  class wPicProperties* dialog = wPicProperties();
  ASSERT_TRUE(dialog->isVisible());
  auto* field = dialog->findChild<QLineEdit*>(QLatin1String(c.field));
  ASSERT_TRUE(field);
  QCheckBox* mark = field == dialog->EditField2 ? dialog->CheckBox1 : dialog->CheckBox2;
  ASSERT_FALSE(mark->isChecked());
  field->setFocus();
  field->end(false);
  QTest::keyClick(field, c.key);
  EXPECT_TRUE(mark->isChecked());
  QTest::keyClick(field, c.leave);
  EXPECT_FALSE(dialog->isVisible());
  const bool cursorMark = field == dialog->EditField2;
  EXPECT_EQ(cursorMark ? shot->DoShowCursor : shot->usewatermark, c.saved);
  if (c.saved) {
    EXPECT_NE(readFile(indexPath()), indexBefore);
  } else {
    EXPECT_EQ(readFile(indexPath()), indexBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Window, InfoKeys,
                         ::testing::Values(InfoKeyCase{"ArrowInThePositionThenReturn", "EditField2", Qt::Key_Left,
                                                       Qt::Key_Return, true},
                                           InfoKeyCase{"LetterInTheTextThenReturn", "EditField3", Qt::Key_X,
                                                       Qt::Key_Return, true},
                                           InfoKeyCase{"LetterInTheTextThenEscape", "EditField3", Qt::Key_X,
                                                       Qt::Key_Escape, false}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
namespace {
struct WindowSize {
  const char* name;
  QSize size;  // asked of the window; the smallest it takes is 300 x 100
};
void PrintTo(const WindowSize& c, std::ostream* out) { *out << c.name; }

class BrowserSizes : public BrowserKeys, public ::testing::WithParamInterface<WindowSize> {};

// At other sizes the preview fills what is right of the strip, the read-outs stay at the bottom,
// and the wheel still reaches the last shot, whose thumbnail then ends 10 pixels above the strip's
// bottom; a click there chooses it.
TEST_P(BrowserSizes, TheStripAndPreviewFillTheWindowAndTheLastShotIsReachable) {
  const WindowSize c = GetParam();
  std::vector<std::shared_ptr<FinalShot>> shots;
  for (int i = 0; i < 6; ++i) {
    QImage plain(80, 80, QImage::Format_RGB32);
    plain.fill(plainColour(i));
    shots.push_back(addShot(plain));
  }
  class wImageBrowser* b = openBrowser();
  b->resize(c.size);
  QApplication::processEvents();
  const QWidget* content = b->centralWidget();
  const QSize area = content->size();
  EXPECT_GE(b->width(), 300);
  EXPECT_GE(b->height(), 100);
  // The preview starts 126 pixels in and reaches the right edge; strip and preview end 54 pixels
  // above the bottom, where the read-outs sit 17 pixels above it.
  EXPECT_EQ(b->Canvas1->geometry().left(), 126);
  EXPECT_EQ(b->Canvas1->geometry().right(), area.width() - 1);
  const int stripHeight = std::max(1, area.height() - 54);
  EXPECT_EQ(b->Thumbnails->height(), stripHeight);
  EXPECT_EQ(b->Canvas1->height(), stripHeight);
  EXPECT_EQ(b->picsize->geometry().bottom(), area.height() - 18);
  EXPECT_EQ(b->Thumbnails->width(), 100);
  if (stripHeight < 90) return;  // no whole row fits: nothing more to see

  // Six rows need 550 pixels.
  EXPECT_EQ(b->ScrollBar1->isHidden(), stripHeight >= 550);
  QWheelEvent wheel(QPoint(50, 20), b->Thumbnails->mapToGlobal(QPoint(50, 20)), QPoint(), QPoint(0, -120 * 10),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(b->Thumbnails, &wheel);
  const QImage strip = b->Thumbnails->grab().toImage();
  const int last = stripHeight >= 550 ? 10 + 5 * 90 + 78 : stripHeight - 12;
  EXPECT_EQ(PixelAt(strip, 50, last) & 0xffffff, plainColour(5) & 0xffffff);
  EXPECT_EQ(PixelAt(strip, 50, last + 2) & 0xffffff, 0xffffffu);
  QTest::mouseClick(b->Thumbnails, Qt::LeftButton, {}, QPoint(50, last - 5));
  EXPECT_EQ(b->LastImage, shots[5]);
}

INSTANTIATE_TEST_SUITE_P(Browser, BrowserSizes,
                         ::testing::Values(WindowSize{"Smaller", QSize(420, 330)},
                                           WindowSize{"Taller", QSize(700, 760)},
                                           WindowSize{"BelowTheSmallest", QSize(120, 40)}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace

namespace {
// The menus' shortcuts pressed as keys where the user types, in the states that enable or disable
// their items. One row per shortcut, one expected effect per state: "save dialog", "print dialog",
// "quit", "copy WxH" (that picture put on the clipboard), "+w" window w opened, "-w" closed, "_w"
// minimised, ">w" the open window w came to the front; "" nothing at all.
struct MenuKeyRow {
  const char* keys;
  std::vector<const char*> effects;
};

// The shortcuts as the menus show them, written out here.
const char* const kMenuShortcuts[] = {"Ctrl+S", "Ctrl+P", "Ctrl+Q", "Ctrl+Z", "Ctrl+X", "Ctrl+C",
                                      "Ctrl+V", "Ctrl+,", "Ctrl+1", "Ctrl+2", "Ctrl+W", "Ctrl+M"};

class MenuKeys : public BrowserKeys {
protected:
  // What the user does in the browser's strip: rows 0 to 2 hold shots 41, 42 and 43 pixels wide.
  enum class Act { CtrlClickFirst, ClickFirst, ShiftClickThird };
  struct State {
    const char* name;
    int shots;              // in the cache when the browser opens
    std::vector<Act> acts;  // done in the browser, in order
    QWidget* (*inFront)();  // another window of ours, shown over the browser last; nullptr: none
  };

  void SetUp() override {
    BrowserKeys::SetUp();
    Themes::SetBundleThemesFolder(QStringLiteral(VELLICOR_SOURCE_DIR "/resources/Themes"));
    Themes::LoadThemes();
    PreferenceManager::SetPref("exportFormat", QByteArray("PNGf"));
    app = std::make_unique<App>();
    // A real quit would end the test program: the item's command is written down instead.
    MenuBar1()->SetHandler(QStringLiteral("FileQuit"), [this] { return effects << "quit", true; });
    FileDialogs::SetSaveHandler([this](const QString&) { return effects << "save dialog", QString(); });
    PrintDialogs::SetHandler([this](QPrinter*) { return effects << "print dialog", false; });
  }
  void TearDown() override {
    closeWindows();
    PrintDialogs::SetHandler({});
    FileDialogs::SetSaveHandler({});
    app.reset();
    Themes::SetBundleThemesFolder(QString());
    BrowserKeys::TearDown();
  }

  static void closeWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->close();
    delete wPicExporter();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  static QList<QPointer<QWidget>> openWindows() {
    QList<QPointer<QWidget>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !w->objectName().isEmpty() && w->windowType() != Qt::Popup) open << w;
    return open;
  }

  static void activate(QWidget* w) {
    if (w->isMinimized()) w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w)) << qPrintable(w->objectName());
  }

  void act(class wImageBrowser* b, Act a) {
    switch (a) {
      case Act::CtrlClickFirst:
        keys.control = true;
        clickRow(b, 0, Qt::ControlModifier);
        keys.control = false;
        break;
      case Act::ClickFirst:
        clickRow(b, 0);
        break;
      case Act::ShiftClickThird:
        keys.shift = true;
        clickRow(b, 2, Qt::ShiftModifier);
        keys.shift = false;
        break;
    }
    // Time passes between a click and the next key, as it does for the user.
    QCoreApplication::processEvents();
  }

  // Brings the program into the state: from the one it is in when that leads there by more of
  // the user's acts, else from a browser opened anew. Returns the window in front.
  QWidget* enter(const State& s) {
    if (reached_ == &s && browser_ && front_) return front_;
    class wImageBrowser* b = browser_;
    const bool onTheWay = b && reached_ && reached_->shots == s.shots && !reached_->inFront &&
                          std::equal(reached_->acts.begin(), reached_->acts.end(), s.acts.begin(),
                                     s.acts.begin() + std::min(s.acts.size(), reached_->acts.size())) &&
                          reached_->acts.size() <= s.acts.size();
    size_t done = onTheWay ? reached_->acts.size() : 0;
    if (!onTheWay) {
      closeWindows();
      while (cache().ItemCount() < s.shots) addShot(cache().ItemCount(), 41 + cache().ItemCount(), 30);
      b = browser_ = openBrowser();
      EXPECT_TRUE(QTest::qWaitForWindowActive(b));
      QCoreApplication::processEvents();
    }
    for (; done < s.acts.size(); ++done) act(b, s.acts[done]);
    reached_ = &s;
    front_ = s.inFront ? s.inFront() : b;
    activate(front_);
    QCoreApplication::processEvents();
    return front_;
  }

  // The keys pressed in the focused control of the active window; what they did.
  QString press(const char* typed) {
    const QKeyCombination combo = QKeySequence(QString::fromLatin1(typed))[0];
    const QList<QPointer<QWidget>> before = openWindows();
    QList<QWidget*> minimised;
    QStringList names;  // a window closed may be deleted at once
    for (QWidget* w : before) {
      if (w->isMinimized()) minimised << w;
      names << w->objectName();
    }
    QWidget* front = QApplication::activeWindow();
    QImage marker(1, 1, QImage::Format_RGB32);
    marker.fill(Qt::red);
    Clipboard::SetImage(marker);
    effects.clear();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : front;
    EXPECT_TRUE(target) << "no window has the keyboard";
    if (target) QTest::keyClick(target, combo.key(), combo.keyboardModifiers());
    QCoreApplication::processEvents();

    const QImage copied = Clipboard::Image();
    if (copied.size() != marker.size()) effects << QStringLiteral("copy %1x%2").arg(copied.width()).arg(copied.height());
    const QList<QPointer<QWidget>> after = openWindows();
    bool opened = false;
    for (QWidget* w : after)
      if (!before.contains(w)) effects << "+" + w->objectName(), opened = true;
    for (int i = 0; i < before.size(); ++i) {
      QWidget* w = before[i];
      if (!w || !after.contains(w)) effects << "-" + names[i];
      else if (w->isMinimized() && !minimised.contains(w)) effects << "_" + names[i];
    }
    QWidget* nowFront = QApplication::activeWindow();
    if (!opened && nowFront && nowFront != front && before.contains(nowFront) && !nowFront->isMinimized())
      effects << ">" + nowFront->objectName();
    return effects.join(", ");
  }

  // Puts back what a key changed, as the user would; a window of the state that was closed makes
  // the next key start from a browser opened anew.
  void putBack(const QList<QPointer<QWidget>>& before, QWidget* front) {
    for (QWidget* w : openWindows())
      if (!before.contains(w)) w->close();
    delete wPicExporter();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bool closed = false;
    for (const QPointer<QWidget>& w : before) closed = closed || !w || !w->isVisible();
    if (closed || !front) {
      reached_ = nullptr;
      browser_ = nullptr;
      return;
    }
    for (const QPointer<QWidget>& w : before)
      if (w->isMinimized()) w->showNormal();
    activate(front);
    QCoreApplication::processEvents();
  }

  // Every shortcut of the table in every state, each state entered before each key.
  void run(const std::vector<State>& states, const std::vector<MenuKeyRow>& table) {
    ASSERT_EQ(table.size(), std::size(kMenuShortcuts));
    for (size_t column = 0; column < states.size(); ++column) {
      const State& s = states[column];
      for (const MenuKeyRow& row : table) {
        ASSERT_EQ(row.effects.size(), states.size()) << row.keys;
        SCOPED_TRACE(std::string(row.keys) + " with " + s.name);
        QWidget* front = enter(s);
        ASSERT_EQ(QApplication::activeWindow(), front);
        const QList<QPointer<QWidget>> before = openWindows();
        EXPECT_EQ(press(row.keys).toStdString(), row.effects[column]);
        putBack(before, front);
      }
    }
  }

  std::unique_ptr<App> app;
  QStringList effects;
  const State* reached_ = nullptr;
  QPointer<class wImageBrowser> browser_;
  QPointer<QWidget> front_;
};

// The browser in front through the states its items follow, the user's clicks leading from one
// to the next: the items follow the choice at the moment of each key, whatever the key before
// found (the road: a shot unchosen with Control, chosen again with a click).
TEST_F(MenuKeys, InTheBrowserEachKeyFollowsTheChoiceWhenItIsPressed) {
  using A = Act;
  const std::vector<State> states = {
      {"an empty cache", 0, {}, nullptr},
      {"one chosen", 3, {}, nullptr},
      {"none chosen", 3, {A::CtrlClickFirst}, nullptr},
      {"one chosen again", 3, {A::CtrlClickFirst, A::ClickFirst}, nullptr},
      {"several chosen", 3, {A::CtrlClickFirst, A::ClickFirst, A::ShiftClickThird}, nullptr},
  };
  const char* const browser = "-wImageBrowser";
  const std::vector<MenuKeyRow> table = {
      {"Ctrl+S", {"", "save dialog", "", "save dialog", "+wPicExporter"}},
      {"Ctrl+P", {"", "print dialog", "", "print dialog", "print dialog"}},
      {"Ctrl+Q", {"quit", "quit", "quit", "quit", "quit"}},
      {"Ctrl+Z", {"", "", "", "", ""}},
      {"Ctrl+X", {"", "", "", "", ""}},
      {"Ctrl+C", {"", "copy 41x30", "", "copy 41x30", "copy 43x30"}},
      {"Ctrl+V", {"", "", "", "", ""}},
      {"Ctrl+,", {"+wPreferences", "+wPreferences", "+wPreferences", "+wPreferences", "+wPreferences"}},
      {"Ctrl+1", {"+wTools", "+wTools", "+wTools", "+wTools", "+wTools"}},
      // Already open and in front.
      {"Ctrl+2", {"", "", "", "", ""}},
      {"Ctrl+W", {browser, browser, browser, browser, browser}},
      {"Ctrl+M", {"_wImageBrowser", "_wImageBrowser", "_wImageBrowser", "_wImageBrowser", "_wImageBrowser"}},
  };
  run(states, table);
}

QWidget* aboutWindow() { return wAbout(); }
QWidget* preferencesWindow() { return wPreferences(); }
QWidget* welcomeWindow() { return wSplash(); }
QWidget* crashReportWindow() { return CrashReporter(); }
QWidget* movieSetupWindow() { return wMovieSetup(); }
QWidget* movieResultWindow() { return wMovieDisplay(); }

// Another window of ours with the menus, opened over the browser that has a shot chosen: the
// browser's items do nothing there, the window items act on that window.
TEST_F(MenuKeys, InAnotherWindowInFrontTheBrowsersItemsDoNothing) {
  const std::vector<State> states = {
      {"the About window", 3, {}, aboutWindow},
      {"the preferences", 3, {}, preferencesWindow},
      {"the welcome window", 3, {}, welcomeWindow},
      {"the crash reporter", 3, {}, crashReportWindow},
      {"the movie set-up", 3, {}, movieSetupWindow},
      {"the movie's result", 3, {}, movieResultWindow},
  };
  const std::vector<MenuKeyRow> table = {
      {"Ctrl+S", {"", "", "", "", "", ""}},
      {"Ctrl+P", {"", "", "", "", "", ""}},
      {"Ctrl+Q", {"quit", "quit", "quit", "quit", "quit", "quit"}},
      {"Ctrl+Z", {"", "", "", "", "", ""}},
      {"Ctrl+X", {"", "", "", "", "", ""}},
      {"Ctrl+C", {"", "", "", "", "", ""}},
      {"Ctrl+V", {"", "", "", "", "", ""}},
      // The preferences are in front already.
      {"Ctrl+,", {"+wPreferences", "", "+wPreferences", "+wPreferences", "+wPreferences", "+wPreferences"}},
      {"Ctrl+1", {"+wTools", "+wTools", "+wTools", "+wTools", "+wTools", "+wTools"}},
      {"Ctrl+2", {">wImageBrowser", ">wImageBrowser", ">wImageBrowser", ">wImageBrowser", ">wImageBrowser", ">wImageBrowser"}},
      {"Ctrl+W", {"-wAbout", "-wPreferences", "-wSplash", "-CrashReporter", "-wMovieSetup", "-wMovieDisplay"}},
      {"Ctrl+M", {"_wAbout", "_wPreferences", "_wSplash", "_CrashReporter", "_wMovieSetup", "_wMovieDisplay"}},
  };
  run(states, table);
}
}  // namespace
