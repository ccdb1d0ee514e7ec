#include "prefs/wPreferences.h"

#include "platform/dialogs/PlacedControl.h"

#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "capture/PicTools.h"
#include "hotkeys/KeyCombo.h"
#include "hotkeys/Themes.h"
#include "hotkeys/keymonitor.h"
#include "hotkeys/wTools.h"
#include "platform/dialogs/Canvas.h"
#include "platform/dialogs/LayoutTabOrder.h"
#include "platform/dialogs/FolderChooser.h"
#include "platform/EventKeys.h"
#include "platform/Keyboard.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/dialogs/ProgramWindows.h"
#include "platform/dialogs/TablessText.h"
#include "platform/ValueText.h"
#include "platform/desktop/WebLinks.h"
#include "platform/dialogs/WindowPlacement.h"
#include "prefs/wAskQuit.h"
#include "shell/App.h"
#include "shell/BetterCheckbox.h"
#include "shell/LocalizedStrings.h"
#include "shell/MenuBar1.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"
#include "shell/StartupSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryFile>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

namespace {
QPointer<class wPreferences> openWindow;

QVariant pref(const char* key) { return PreferenceManager::GetPref(QLatin1String(key)); }
bool prefBool(const char* key) { return ValueText::ToBool(pref(key)); }
int32_t prefInt(const char* key) { return ValueText::ToInt(pref(key)); }
QString prefText(const char* key) { return QString::fromUtf8(ValueText::ToText(pref(key))); }
QString prefPath(const char* key) { return QFile::decodeName(ValueText::ToText(pref(key))); }
// The folder a location preference stands for now: as the stores read it, the support folder
// when it names no folder.
QString prefFolder(const char* key) {
  const QString folder = prefPath(key);
  return folder.isEmpty() || !QFileInfo(folder).isDir() ? App::SupportFolder() : folder;
}

// A hot-key field: a key press is handed over, with the pressed key's Mac code, and consumed, so
// typed characters never reach the text. Escape is a key like the others. The menus take their
// shortcuts first (Close Window, Quit), a modifier pressed alone is no key of its own (Caps Lock is
// no modifier of a combination: alone it switches the hot key off), and Tab and Shift-Tab move the
// focus, so the window stays usable from the keyboard.
class KeyField : public QLineEdit {
public:
  KeyField(QWidget* parent, std::function<void(int, const Keyboard::Modifiers&)> keyDown)
      : QLineEdit(parent), keyDown_(std::move(keyDown)) {
    setReadOnly(true);
  }

protected:
  bool event(QEvent* e) override {
    // The Menu key is a key like the others here: the toolkit sends its menu request ahead of the
    // key press, and the field's menu would take the press away.
    if (e->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard) {
      e->accept();
      return true;
    }
    if (e->type() == QEvent::ShortcutOverride) {
      // Not claimed: a shortcut of the menus acts, any other key arrives as a key press.
      e->ignore();
      return true;
    }
    if (e->type() != QEvent::KeyPress) return QLineEdit::event(e);
    auto* key = static_cast<QKeyEvent*>(e);
    key->accept();
    const Qt::KeyboardModifiers chord = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
    if (chord == Qt::NoModifier && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
      focusNextPrevChild(key->key() == Qt::Key_Tab && !shift);
      return true;
    }
    // The modifiers are those the press reports: typed together with the key, they may be let go
    // before the press is handled.
    if (!modifierAlone(key->key()))
      keyDown_(Keyboard::Current().MacCodeOfNativeKey(key->nativeScanCode()), EventKeys::ModifiersHeld(key));
    return true;
  }

private:
  static bool modifierAlone(int key) {
    switch (key) {
      case Qt::Key_Shift:
      case Qt::Key_Control:
      case Qt::Key_Alt:
      case Qt::Key_AltGr:
      case Qt::Key_Meta:
      case Qt::Key_Super_L:
      case Qt::Key_Super_R:
      case Qt::Key_Hyper_L:
      case Qt::Key_Hyper_R:
      case Qt::Key_Mode_switch:
      case Qt::Key_NumLock:
        return true;
      default:
        return false;
    }
  }
  std::function<void(int, const Keyboard::Modifiers&)> keyDown_;
};

// The theme list: takes drops of files and folders and hands over the first one's path.
class ThemeDropList : public QListWidget {
public:
  ThemeDropList(QWidget* parent, std::function<void(const QString&)> drop)
      : QListWidget(parent), drop_(std::move(drop)) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
  }

protected:
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (!firstPath(e->mimeData()).isEmpty()) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (!firstPath(e->mimeData()).isEmpty()) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    const QString path = firstPath(e->mimeData());
    if (path.isEmpty()) return;
    e->acceptProposedAction();
    drop_(path);
  }

private:
  // Only the first item of a drop is taken.
  static QString firstPath(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().isEmpty()) return QString();
    const QUrl url = data->urls().first();
    return url.isLocalFile() ? url.toLocalFile() : QString();
  }
  std::function<void(const QString&)> drop_;
};

// A label that reports a mouse press.
class ClickLabel : public QLabel {
public:
  ClickLabel(QWidget* parent, std::function<void()> pressed) : QLabel(parent), pressed_(std::move(pressed)) {}

protected:
  void mousePressEvent(QMouseEvent* e) override {
    pressed_();
    QLabel::mousePressEvent(e);
  }

private:
  std::function<void()> pressed_;
};

QLabel* label(QWidget* page, const char* name, const QString& text, int left, int top, int width, int height,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* l = PlacedControl(new QLabel(text, page), name, left, top, width, height);
  l->setAlignment(alignment);
  return l;
}

// True when a file can be made in the folder, which is created first when missing.
bool usableFolder(const QString& folder) {
  if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) return false;
  QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".vellicor-write-test-XXXXXX")));
  return probe.open();
}
}  // namespace

wPreferences::wPreferences() {
  setObjectName(QStringLiteral("wPreferences"));
  // A title bar shows one line: the text's line break is dropped.
  setWindowTitle(LocalizedStrings::kPreferences().trimmed());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  MenuBar1()->AttachTo(this);

  PrefsToolbar1 = new QToolBar(this);
  PrefsToolbar1->setObjectName(QStringLiteral("PrefsToolbar1"));
  PrefsToolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  const QPair<const char*, QString> items[] = {
      {"Keys", LocalizedStrings::kKeys()},         {"Settings", LocalizedStrings::kSettings()},
      {"PostProcessing", LocalizedStrings::kPostProcessing()}, {"Pictures", LocalizedStrings::kPictures()},
      {"Themes", LocalizedStrings::kThemes()},     {"ToolItem7", QString()},
      {"Advanced", LocalizedStrings::kAdvanced()}};
  for (const auto& [name, caption] : items) {
    QAction* item = caption.isEmpty() ? PrefsToolbar1->addSeparator() : PrefsToolbar1->addAction(caption);
    item->setObjectName(QLatin1String(name));
    item->setCheckable(!item->isSeparator());
    // A tool bar's buttons take no focus by default: without it a page is out of the keyboard's reach.
    if (QWidget* button = PrefsToolbar1->widgetForAction(item); button && !item->isSeparator())
      button->setFocusPolicy(Qt::TabFocus);
  }
  connect(PrefsToolbar1, &QToolBar::actionTriggered, this, &wPreferences::PrefsToolbar1_Action);
  layout->addWidget(PrefsToolbar1);

  PrefsPages = new QStackedWidget(this);
  PrefsPages->setObjectName(QStringLiteral("PrefsPages"));
  PrefsPages->setFixedSize(577, 277);
  QWidget* pages[6];
  for (QWidget*& page : pages) {
    page = new QWidget(PrefsPages);
    PrefsPages->addWidget(page);
  }
  layout->addWidget(PrefsPages, 0, Qt::AlignLeft | Qt::AlignTop);

  buildKeysPage(pages[0]);
  buildSettingsPages(pages[1], pages[2]);
  buildPicturesPage(pages[3]);
  buildThemesPage(pages[4]);
  buildAdvancedPage(pages[5]);

  // The controls' Open steps, in the order the window makes them: "Add To Image Cache" shows its
  // preference before the post-processing option may tick it.
  Slider1_Open();
  ListBox2_Open();
  for (const auto& [box, key] : boundBoxes_) box->setChecked(prefBool(key));
  PPOption_Open();
  // Its Action sets the enabled state of the watermark controls, also for an unchanged value.
  CheckBox2->setChecked(prefBool("watermarkUsed"));
  CheckBox2_Action();
  EditField3_Open();
  PopupMenu1_Open();

  LayoutTabOrder::Apply(this);
  Open();
  // Placed at its laid-out size before it shows, with the frame the window manager will add, so
  // it stands centred from the start.
  layout->activate();
  WindowPlacement::CentreOnMainScreen(this);
  show();
  EditField1->setFocus(Qt::OtherFocusReason);
}

void wPreferences::Show() {
  ShowInFront(this);
}

void wPreferences::buildKeysPage(QWidget* page) {
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  auto field = [&](QLineEdit*& slot, const char* name, KeyCombo** combo, int top) {
    slot = PlacedControl(new KeyField(page, [this, &slot, combo](int typed, const Keyboard::Modifiers& modifiers) {
                             HotKeyField_KeyDown(slot, *combo, typed, modifiers);
                           }),
                 name, 206, top, 297, 22);
  };
  label(page, "StaticText1", LocalizedStrings::kShowMainWindow(), 20, 20, 174, 22, right);
  field(EditField1, "EditField1", &GlobalCapture::key_invoke, 20);
  label(page, "StaticText2", LocalizedStrings::kFullscreenScreenshot(), 20, 54, 174, 22, right);
  field(EditField2, "EditField2", &GlobalCapture::key_screenshot, 54);
  label(page, "StaticText13", LocalizedStrings::kRegionScreenshot(), 20, 88, 174, 22, right);
  field(EditField4, "EditField4", &GlobalCapture::key_captureRegion, 88);
  label(page, "StaticText9", LocalizedStrings::kObjectCapture(), 20, 122, 174, 22, right);
  field(EditField6, "EditField6", &GlobalCapture::key_objects, 122);
  PushButton8 = PlacedControl(new QPushButton(LocalizedStrings::kDefaults(), page), "PushButton8", 406, 156, 97, 20);
  PushButton8->setAutoDefault(false);
  setTabOrder(EditField1, EditField2);
  setTabOrder(EditField2, EditField4);
  setTabOrder(EditField4, EditField6);
  setTabOrder(EditField6, PushButton8);
  connect(PushButton8, &QPushButton::clicked, this, &wPreferences::PushButton8_Action);
}

void wPreferences::buildSettingsPages(QWidget* settings, QWidget* postProcessing) {
  CheckBox3 = PlacedControl(new QCheckBox(LocalizedStrings::kWarnWhenDeleting(), settings), "CheckBox3", 20, 23, 231, 20);
  CheckBox5 = PlacedControl(new QCheckBox(LocalizedStrings::kEnableSounds(), settings), "CheckBox5", 20, 55, 142, 20);
  CheckBox5->setChecked(true);
  CheckBox6 = PlacedControl(new QCheckBox(LocalizedStrings::kRevealOnDockClick(), settings), "CheckBox6", 20, 87, 314, 18);
  CheckBox7 =
      PlacedControl(new QCheckBox(LocalizedStrings::kDimWhenSelectingRegion(), settings), "CheckBox7", 20, 117, 261, 20);

  GroupBox1 = PlacedControl(new QGroupBox(LocalizedStrings::kPostProcessAction(), postProcessing), "GroupBox1", 20, 24, 267, 169);
  const QString captions[] = {LocalizedStrings::kDoNothing(), LocalizedStrings::kShowPreviewWindow(),
                              LocalizedStrings::kPrintImage(), LocalizedStrings::kShowSaveDialog()};
  for (int i = 0; i < 4; ++i) {
    // Inside the group box, at the page places 43, 58 + 30 i.
    auto* option = PlacedControl(new QRadioButton(captions[i], GroupBox1), "PPOption", 23, 34 + 30 * i, 178, 20);
    option->setProperty("index", i);
    connect(option, &QRadioButton::toggled, this, [this](bool on) {
      if (on) PPOption_Action();
    });
    PPOption.append(option);
  }
  CheckBox8 = PlacedControl(new QCheckBox(LocalizedStrings::kAddToImageCache(), postProcessing), "CheckBox8", 323, 24, 169, 20);
  CheckBox8->setChecked(true);
  CheckBox9 = PlacedControl(new QCheckBox(LocalizedStrings::kCopyToClipboard(), postProcessing), "CheckBox9", 323, 56, 169, 20);

  bindCheckBox(CheckBox3, "warndelete");
  bindCheckBox(CheckBox6, "EnableDockClick");
  bindCheckBox(CheckBox7, "dimscreen");
  bindCheckBox(CheckBox8, "PPAddToCache");
  bindCheckBox(CheckBox9, "PPCopyToClipboard");
  bindCheckBox(CheckBox5, "sounds");
}

void wPreferences::buildPicturesPage(QWidget* page) {
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  CheckBox2 = PlacedControl(new QCheckBox(LocalizedStrings::kUseWatermark(), page), "CheckBox2", 20, 25, 152, 20);
  connect(CheckBox2, &QCheckBox::toggled, this, &wPreferences::CheckBox2_Action);
  label(page, "StaticText10", LocalizedStrings::kPosition(), 26, 56, 82, 20, right);
  PopupMenu1 = PlacedControl(new QComboBox(page), "PopupMenu1", 120, 56, 146, 20);
  // Rows in the order of the watermark position codes 0 to 4.
  PopupMenu1->addItems({LocalizedStrings::kTopRight(), LocalizedStrings::kTopLeft(), LocalizedStrings::kBottomRight(),
                        LocalizedStrings::kBottomLeft(), LocalizedStrings::kCentered()});
  connect(PopupMenu1, &QComboBox::currentIndexChanged, this, &wPreferences::PopupMenu1_Change);
  label(page, "StaticText11", LocalizedStrings::kText(), 26, 90, 82, 20, right);
  EditField3 = PlacedControl(new QLineEdit(QStringLiteral("<date>, <time>"), page), "EditField3", 120, 88, 146, 22);
  EditField3->setMaxLength(kMaxWatermarkText);
  // The watermark is one line, as in a shot's Picture Settings: a pasted or dropped tab stays out.
  EditField3->setValidator(new TablessText(EditField3));
  EditField3->setToolTip(QStringLiteral(
      "You can put anything you want here. There are two expressions that you can use to show the current date and "
      "time, and they are <date> and <time>."));
  connect(EditField3, &QLineEdit::textChanged, this, &wPreferences::EditField3_TextChange);
  CheckBox1 = PlacedControl(new QCheckBox(LocalizedStrings::kShowCursor(), page), "CheckBox1", 20, 137, 137, 20);
  bindCheckBox(CheckBox1, "showcursor");
}

void wPreferences::buildThemesPage(QWidget* page) {
  ListBox2 = PlacedControl(new ThemeDropList(page, [this](const QString& path) { ListBox2_DropObject(path); }), "ListBox2", 20,
                   20, 146, 195);
  ListBox2->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox2->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(ListBox2, &QListWidget::currentRowChanged, this, &wPreferences::ListBox2_Change);
  Canvas1 = PlacedControl(new Canvas(page), "Canvas1", 178, 20, 379, 195);
  Canvas1->eraseColor = Qt::white;
  Canvas1->Paint = [this](QPainter& g) { Canvas1_Paint(g); };
  StaticText19 = PlacedControl(new ClickLabel(page, [this] { StaticText19_MouseDown(); }), "StaticText19", 260, 227, 297, 20);
  StaticText19->setAlignment(Qt::AlignRight | Qt::AlignTop);
  StaticText19->setWordWrap(true);
  QFont font = StaticText19->font();
  font.setUnderline(true);
  font.setPixelSize(11);
  StaticText19->setFont(font);
  StaticText19->setStyleSheet(QStringLiteral("color: rgb(0, 11, 255);"));
  StaticText19->setCursor(Qt::PointingHandCursor);
}

void wPreferences::buildAdvancedPage(QWidget* page) {
  label(page, "StaticText3", LocalizedStrings::kFadeDelay(), 21, 23, 162, 20);
  Slider1 = PlacedControl(new QSlider(Qt::Horizontal, page), "Slider1", 202, 23, 149, 20);
  Slider1->setRange(1, 9);
  Slider1->setValue(5);
  Slider1->setSingleStep(1);
  Slider1->setPageStep(3);
  Slider1->setTracking(true);
  connect(Slider1, &QSlider::valueChanged, this, &wPreferences::Slider1_ValueChanged);
  StaticText6 = label(page, "StaticText6", LocalizedStrings::kSeconds(), 363, 23, 100, 20);
  label(page, "StaticText25", LocalizedStrings::kImageCacheLocation(), 21, 65, 244, 20);
  PushButton4 = PlacedControl(new QPushButton(LocalizedStrings::kChoose(), page), "PushButton4", 21, 97, 80, 20);
  connect(PushButton4, &QPushButton::clicked, this, &wPreferences::PushButton4_Action);
  StaticText22 = label(page, "StaticText22", QStringLiteral("Drive/Folder"), 113, 101, 427, 15);
  label(page, "StaticText26", LocalizedStrings::kMovieCacheLocation(), 21, 147, 244, 20);
  PushButton1 = PlacedControl(new QPushButton(LocalizedStrings::kChoose(), page), "PushButton1", 21, 179, 80, 20);
  connect(PushButton1, &QPushButton::clicked, this, &wPreferences::PushButton1_Action);
  StaticText17 = label(page, "StaticText17", QStringLiteral("Drive/Folder"), 113, 184, 427, 15);
  for (QLabel* small : {StaticText22, StaticText17}) {
    QFont font = small->font();
    font.setPixelSize(9);
    small->setFont(font);
  }
  // Nothing shows the switch; it is kept for the start-up settings it changes.
  dockiconvisible = PlacedControl(new BetterCheckbox(LocalizedStrings::kShowDockIcon(), page), "dockiconvisible", 21, 222, 214, 20);
  dockiconvisible->setVisible(false);
  connect(dockiconvisible, &BetterCheckbox::Action, this, &wPreferences::dockiconvisible_Action);
}

void wPreferences::bindCheckBox(QCheckBox* box, const char* key) {
  connect(box, &QCheckBox::toggled, this,
          [key](bool on) { PreferenceManager::SetPref(QLatin1String(key), on); });
  boundBoxes_.append({box, key});
}

void wPreferences::Open() {
  if (RunTools::AppState() == 1) {
    wTools()->hide();
    wTools()->close();
  }
  RunTools::SetAppState(2);
  showKeys();
  RefreshIconStuff();
  ShowScratch();
  if (App* a = TheApp(); a && a->mytimer) {
    a->mytimer->SetMode(0);
    // The Keys page must receive the hot keys themselves.
    a->mytimer->ReleaseHotKeys();
  }
  SelectTab(QStringLiteral("Settings"));
  SelectTab(QStringLiteral("Keys"));
}

void wPreferences::Close() {
  RunTools::SetAppState(0);
  PreferenceManager::SetPref(QStringLiteral("ShowingPrefTab"), int32_t(PrefsPages->currentIndex()));
  const bool saved = PreferenceManager::SavePrefs();
  if (App* a = TheApp(); a && a->mytimer) {
    // The combinations may have changed.
    a->mytimer->GrabHotKeys();
    // Presses made while the window was open were meant for it: the keyboard remembers short
    // taps until the next poll, and the monitor's first poll must not act on them.
    Keyboard::Current().BeginPoll();
    Keyboard::Current().EndPoll();
    a->mytimer->SetMode(2);
  }
  // A preferences folder that cannot be used was told once, at start; not at every close.
  if (!saved && !PreferenceManager::FolderFailureTold())
    MessageBoxes::Show(LocalizedStrings::Lookup(
        "LocalizedStrings.kPrefsNotSaved",
        "The preferences could not be saved. Your changes stay in effect until Vellicor quits."),
        this);
}

void wPreferences::closeEvent(QCloseEvent* event) {
  // From here on the accessor makes a new window, even before this one is deleted.
  if (openWindow == this) openWindow = nullptr;
  Close();
  event->accept();
}

void wPreferences::keyPressEvent(QKeyEvent* event) {
  // A control that has no use for Escape passes it on to the window.
  if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void wPreferences::SelectTab(const QString& name) {
  QList<QAction*> buttons;
  for (QAction* item : PrefsToolbar1->actions()) {
    if (item->isSeparator()) continue;
    if (item->objectName() == name) PrefsPages->setCurrentIndex(int(buttons.size()));
    buttons << item;
  }
  // The shown page's button is the one marked, also after a click on it, which would release it.
  for (int page = 0; page < buttons.size(); ++page) buttons[page]->setChecked(page == PrefsPages->currentIndex());
}

void wPreferences::PrefsToolbar1_Action(QAction* item) {
  if (item && !item->isSeparator()) SelectTab(item->objectName());
}

// Keys page.

void wPreferences::showKeys() {
  const QPair<QLineEdit*, KeyCombo*> fields[] = {{EditField1, GlobalCapture::key_invoke},
                                                 {EditField2, GlobalCapture::key_screenshot},
                                                 {EditField4, GlobalCapture::key_captureRegion},
                                                 {EditField6, GlobalCapture::key_objects}};
  for (const auto& [field, combo] : fields) field->setText(combo ? combo->GetString() : QString());
}

void wPreferences::HotKeyField_KeyDown(QLineEdit* field, KeyCombo* combo, int typedCode,
                                       const Keyboard::Modifiers& modifiers) {
  if (!combo) return;
  KeyCombo held;
  held.CopyKeyStateOfPress(typedCode, modifiers);
  // No named key besides the modifiers (an unnamed key, Caps Lock alone): the hot key is off until
  // another key or Defaults sets it. A modifier on its own would fire at every press of it anywhere.
  const bool onlyModifiers = std::all_of(held.keys.begin(), held.keys.end(), [](int32_t code) {
    return code == KeyCombo::kShift || code == KeyCombo::kControl || code == KeyCombo::kOption ||
           code == KeyCombo::kCommand;
  });
  if (onlyModifiers) held.Reset();
  combo->keys = held.keys;
  field->setText(combo->GetString());
  if (combo->IsEmpty())
    RunTools::DebugWrite(QStringLiteral("Hot key switched off in ") + field->objectName());
  else
    RunTools::DebugWrite(QStringLiteral("Hot key set in ") + field->objectName() + QStringLiteral(": ") + field->text());
}

void wPreferences::PushButton8_Action() {
  // The defaults of "invokekey" (F8), "screenshotkey" (F7), "regionkey" (F6) and "objectkey" (Shift-F6).
  const QPair<KeyCombo*, std::vector<int32_t>> defaults[] = {{GlobalCapture::key_invoke, {100}},
                                                            {GlobalCapture::key_screenshot, {98}},
                                                            {GlobalCapture::key_captureRegion, {97}},
                                                            {GlobalCapture::key_objects, {97, 56}}};
  for (const auto& [combo, codes] : defaults) {
    if (!combo) continue;
    combo->Reset();
    for (int32_t code : codes) combo->AddKey(code);
  }
  showKeys();
}

// Post-processing page.

void wPreferences::PPOption_Open() {
  const int32_t n = prefInt("PPFunction");
  if (n >= 0 && n < PPOption.size() && !PPOption[n]->isChecked()) PPOption[n]->setChecked(true);
}

void wPreferences::PPOption_Action() {
  const int32_t old = prefInt("PPFunction");
  int32_t selected = 0;
  for (int i = 0; i < PPOption.size(); ++i)
    if (PPOption[i]->isChecked()) selected = i;
  // Showing the newest cached shot needs the shot in the cache.
  if (selected == 1) CheckBox8->setChecked(true);
  if (selected != old) PreferenceManager::SetPref(QStringLiteral("PPFunction"), selected);
}

// Pictures page.

void wPreferences::CheckBox2_Action() {
  const bool on = CheckBox2->isChecked();
  EditField3->setEnabled(on);
  PopupMenu1->setEnabled(on);
  PreferenceManager::SetPref(QStringLiteral("watermarkUsed"), on);
}

void wPreferences::EditField3_Open() { EditField3->setText(prefText("watermarkText")); }

void wPreferences::EditField3_TextChange() {
  PreferenceManager::SetPref(QStringLiteral("watermarkText"), EditField3->text().toUtf8());
}

void wPreferences::PopupMenu1_Open() {
  // A stored position without a row shows no row and stays stored.
  const int32_t n = prefInt("watermarkPos");
  PopupMenu1->setCurrentIndex(n >= 0 && n < PopupMenu1->count() ? n : -1);
}

void wPreferences::PopupMenu1_Change() {
  const int row = PopupMenu1->currentIndex();
  if (row >= 0) PreferenceManager::SetPref(QStringLiteral("watermarkpos"), int32_t(row));
}

// Themes page.

void wPreferences::ListBox2_Open() { relistThemes(); }

void wPreferences::relistThemes() {
  ListBox2->hide();
  ListBox2->clear();
  const Themes::ThemePtr current = Themes::CurrentTheme();
  const QString currentName = current ? current->Name() : QString();
  const QList<Themes::ThemePtr>& list = Themes::ThemeList();
  for (int i = 0; i < list.size(); ++i) {
    ListBox2->addItem(list[i]->Name());
    if (current && list[i]->Name() == currentName) ListBox2->setCurrentRow(i);
  }
  ListBox2->show();
}

void wPreferences::ListBox2_Change() {
  const int row = ListBox2->currentRow();
  const QList<Themes::ThemePtr>& list = Themes::ThemeList();
  if (row < 0 || row >= list.size()) return;
  {
    // A theme that cannot be used is told over this window.
    const MessageBoxes::Owner owner(this);
    Themes::SetCurrentTheme(list[row]);
  }
  // A theme whose picture has become unreadable gives way to another, which the list then shows.
  const Themes::ThemePtr theme = Themes::CurrentTheme();
  if (theme != list[row]) {
    const QSignalBlocker quiet(ListBox2);
    ListBox2->setCurrentRow(int(list.indexOf(theme)));
  }
  Canvas1->update();
  PreferenceManager::SetPref(QStringLiteral("theme"), theme->Name().toUtf8());
  StaticText19->setText(theme->Copyright());
}

void wPreferences::ListBox2_DropObject(const QString& path) {
  if (path.isEmpty()) return;
  {
    const MessageBoxes::Owner owner(this);
    Themes::FindAndAddThemes(path);
  }
  relistThemes();
}

void wPreferences::Canvas1_Paint(QPainter& g) {
  if (const Themes::ThemePtr theme = Themes::CurrentTheme()) PicTools::DrawThumbnail(theme->ThemeScene(), g);
}

void wPreferences::StaticText19_MouseDown() {
  const Themes::ThemePtr theme = Themes::CurrentTheme();
  if (!theme) return;
  const QString link = theme->GetAttribute(QStringLiteral("ThemeLink"));
  if (!link.trimmed().isEmpty()) WebLinks::ShowURL(link);
}

// Advanced page.

void wPreferences::Slider1_Open() {
  Slider1->setValue(prefInt("FadeDelay"));
  // The label reads as a change would write it, also when the value stayed at the laid-out 5.
  Slider1_ValueChanged();
}

void wPreferences::Slider1_ValueChanged() {
  const int seconds = Slider1->value();
  StaticText6->setText(QString::number(seconds) + QLatin1Char(' ') +
                       (seconds == 1 ? LocalizedStrings::kSecond() : LocalizedStrings::kSeconds()));
  PreferenceManager::SetPref(QStringLiteral("FadeDelay"), int32_t(Slider1->value()));
}

void wPreferences::ShowScratch() {
  StaticText17->setText(prefPath("scratchfolder"));
  StaticText22->setText(prefPath("ImageCacheFolderLocation"));
}

void wPreferences::PushButton4_Action() {
  const QString folder =
      FolderChooser::Choose(this, LocalizedStrings::kSelectFolder(), prefFolder("ImageCacheFolderLocation"));
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
    // Tried before it is stored: a folder that cannot hold the cache leaves the old one in use.
    if (!usableFolder(QDir(folder).filePath(QStringLiteral("Image Cache")))) {
      RunTools::DebugWrite(QStringLiteral("Image cache location refused, cannot write there: ") + folder);
      MessageBoxes::Show(LocalizedStrings::Lookup(
          "LocalizedStrings.kImageCacheFolderRefused",
          "The folder \"Image Cache\" cannot be made or written there. The image cache stays where it was."),
          this);
    } else {
      PreferenceManager::SetPref(QStringLiteral("ImageCacheFolderLocation"), QFile::encodeName(folder));
      if (GlobalCapture::GlobalCache) GlobalCapture::GlobalCache->Initialize();
    }
  }
  ShowScratch();
}

void wPreferences::PushButton1_Action() {
  const QString folder = FolderChooser::Choose(this, LocalizedStrings::kSelectFolder(), prefFolder("scratchfolder"));
  if (!folder.isEmpty()) {
    if (!QFileInfo(folder).isDir() || !usableFolder(folder)) {
      RunTools::DebugWrite(QStringLiteral("Movie scratch folder refused, cannot write there: ") + folder);
      MessageBoxes::Show(
          LocalizedStrings::Lookup("LocalizedStrings.kScratchFolderRefused",
                                   "Movie frames cannot be written to this folder. Please choose another one."),
          this);
    } else {
      PreferenceManager::SetPref(QStringLiteral("scratchfolder"), QFile::encodeName(folder));
    }
  }
  ShowScratch();
}

void wPreferences::dockiconvisible_Action() {
  const bool visible = !prefBool("dockicon");
  PreferenceManager::SetPref(QStringLiteral("dockicon"), visible);
  SetDockIcon(visible);
  hide();
  close();
  StartupSettings::MarkProgramChanged();
  wAskQuit()->Show();
}

bool wPreferences::SetDockIcon(bool visible) { return StartupSettings::PutVariantInPlace(visible); }

class wPreferences* wPreferences() {
  if (!openWindow) openWindow = new class wPreferences();
  return openWindow;
}
