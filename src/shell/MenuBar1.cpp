#include "shell/MenuBar1.h"

#include "platform/dialogs/WindowList.h"
#include "shell/LocalizedStrings.h"
#include "shell/MenuWindow.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {
struct ItemDef {
  const char* menu;
  const char* name;
  QString (*text)();  // nullptr: a separator
  const char* shortcut;
  bool autoEnable;
};

struct MenuDef {
  const char* name;
  QString (*text)();
};

const MenuDef kMenus[] = {
    {"UntitledMenu5", LocalizedStrings::kMenuFile},
    {"UntitledMenu3", LocalizedStrings::kMenuEdit},
    {"UntitledMenu2", LocalizedStrings::kMenuWindow},
};

// Command-key shortcuts become Control shortcuts here.
const ItemDef kItems[] = {
    {"UntitledMenu5", "FileSave", LocalizedStrings::kMenuSaveAs, "Ctrl+S", false},
    {"UntitledMenu5", "UntitledMenu6", nullptr, "", false},
    {"UntitledMenu5", "FilePageSetup", LocalizedStrings::kMenuPageSetup, "", false},
    {"UntitledMenu5", "FilePrint", LocalizedStrings::kMenuPrint, "Ctrl+P", false},
    {"UntitledMenu5", "UntitledSeparator1", nullptr, "", true},
    {"UntitledMenu5", "FileQuit", LocalizedStrings::kMenuQuit, "Ctrl+Q", true},
    {"UntitledMenu3", "EditUndo", LocalizedStrings::kMenuUndo, "Ctrl+Z", false},
    {"UntitledMenu3", "UntitledMenu4", nullptr, "", false},
    {"UntitledMenu3", "EditCut", LocalizedStrings::kMenuCut, "Ctrl+X", false},
    {"UntitledMenu3", "EditCopy", LocalizedStrings::kMenuCopy, "Ctrl+C", false},
    {"UntitledMenu3", "EditPaste", LocalizedStrings::kMenuPaste, "Ctrl+V", false},
    {"UntitledMenu3", "EditClear", LocalizedStrings::kMenuClear, "", false},
    {"UntitledMenu3", "UntitledSeparator", nullptr, "", true},
    {"UntitledMenu3", "ApplePreferences", LocalizedStrings::kMenuPreferences, "Ctrl+,", false},
    {"UntitledMenu2", "AppleAboutVellicor", LocalizedStrings::kMenuAbout, "", true},
    {"UntitledMenu2", "UntitledItem1", nullptr, "", true},
    {"UntitledMenu2", "FileShowCaptureWindow", LocalizedStrings::kMenuToolsWindow, "Ctrl+1", false},
    {"UntitledMenu2", "FileShowPreviewWindow", LocalizedStrings::kMenuImageBrowser, "Ctrl+2", false},
    {"UntitledMenu2", "UntitledSeparator0", nullptr, "", true},
    {"UntitledMenu2", "WindowCloseWindow", LocalizedStrings::kMenuCloseWindow, "Ctrl+W", false},
    {"UntitledMenu2", "WindowMinimizeWindow", LocalizedStrings::kMenuMinimizeWindow, "Ctrl+M", false},
};

class MenuBar1* instance = nullptr;

MenuWindow* frontMenuWindow() { return dynamic_cast<MenuWindow*>(WindowList::Front()); }

// Qt tries a shortcut with and without Shift and the keypad's mark, so a key is compared without them.
constexpr Qt::KeyboardModifiers kLooseModifiers = Qt::ShiftModifier | Qt::KeypadModifier;

QKeyCombination withoutLooseModifiers(QKeyCombination keys) {
  return QKeyCombination(keys.keyboardModifiers() & ~kLooseModifiers, keys.key());
}
}  // namespace

MenuBar1::MenuBar1() {
  for (const MenuDef& m : kMenus) {
    auto* menu = new QMenu(m.text());
    menu->setObjectName(QString::fromLatin1(m.name));
    // The framework refreshes the enabled states before a menu opens.
    connect(menu, &QMenu::aboutToShow, this, &MenuBar1::Refresh);
    menus_.append(menu);
  }
  for (const ItemDef& d : kItems) {
    QMenu* menu = nullptr;
    for (QMenu* m : menus_)
      if (m->objectName() == QLatin1String(d.menu)) menu = m;
    const QString name = QString::fromLatin1(d.name);
    QAction* action = d.text ? menu->addAction(d.text()) : menu->addSeparator();
    action->setObjectName(name);
    if (d.shortcut[0]) {
      action->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
      // Shortcuts act in every window of the program, as on the Mac's one menu bar.
      action->setShortcutContext(Qt::ApplicationShortcut);
      shortcutKeys_.append(withoutLooseModifiers(action->shortcut()[0]));
    }
    action->setEnabled(d.autoEnable);
    items_.insert(name, action);
    autoEnable_.insert(name, d.autoEnable);
    if (d.text) connect(action, &QAction::triggered, this, [this, name] { Dispatch(name); });
  }
  trayMenu_ = new QMenu();
  for (QMenu* m : menus_) trayMenu_->addMenu(m);
  connect(trayMenu_, &QMenu::aboutToShow, this, &MenuBar1::Refresh);
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

MenuBar1::~MenuBar1() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  delete tray_;
  delete trayMenu_;
  qDeleteAll(menus_);
  if (instance == this) instance = nullptr;
}

QAction* MenuBar1::Item(const QString& name) const { return items_.value(name); }

QMenuBar* MenuBar1::AttachTo(QWidget* window) {
  auto* bar = new QMenuBar(window);
  bar->setObjectName(QStringLiteral("MenuBar1"));
  for (QMenu* m : menus_) bar->addMenu(m);
  if (window->layout()) window->layout()->setMenuBar(bar);
  return bar;
}

QWidget* MenuBar1::AttachAbove(QWidget* window, const QSize& size) {
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  AttachTo(window);
  auto* area = new QWidget(window);
  area->setObjectName(QStringLiteral("ControlArea"));
  area->setMinimumSize(size);
  layout->addWidget(area);
  window->resize(window->sizeHint());
  return area;
}

void MenuBar1::SetHandler(const QString& itemName, std::function<bool()> handler) {
  handlers_.insert(itemName, std::move(handler));
}

void MenuBar1::Refresh() {
  // A rule that shows or activates a window must not start another refresh inside this one.
  if (refreshing_) return;
  const QScopedValueRollback<bool> refreshing(refreshing_, true);
  refreshPending_ = false;
  for (auto it = items_.cbegin(); it != items_.cend(); ++it) it.value()->setEnabled(autoEnable_.value(it.key()));
  if (appRules_) appRules_();
  if (MenuWindow* front = frontMenuWindow()) front->EnableMenuItems();
}

bool MenuBar1::Dispatch(const QString& itemName) {
  // A shortcut may arrive between refreshes; it acts only when its item is enabled now.
  Refresh();
  QAction* action = items_.value(itemName);
  if (!action || !action->isEnabled()) return false;
  if (MenuWindow* front = frontMenuWindow())
    if (front->MenuHandler(itemName)) return true;
  const auto handler = handlers_.find(itemName);
  return handler != handlers_.end() && handler.value() && handler.value()();
}

void MenuBar1::ShowTrayIcon() {
  if (tray_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = new QSystemTrayIcon(QApplication::windowIcon());
  tray_->setToolTip(QStringLiteral("Vellicor"));
  tray_->setContextMenu(trayMenu_);
  tray_->show();
}

bool MenuBar1::isItemShortcut(const QKeyEvent* key) const {
  return shortcutKeys_.contains(withoutLooseModifiers(key->keyCombination()));
}

bool MenuBar1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // Qt looks the key up among the enabled actions right after this event, and what enables an
    // item (the browser's selection, say) may have changed since the last refresh. The event
    // travels from the focused control up to its window, which it reaches only when no control
    // claimed the key: one refresh there, and only for the items' own keys.
    if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
        isItemShortcut(static_cast<QKeyEvent*>(event)))
      Refresh();
    return false;
  }
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    // An application shortcut acts only while some visible widget holds its action: every
    // window of ours holds them all, so the shortcuts work in each, menu bar or not.
    auto* w = static_cast<QWidget*>(watched);
    if (WindowList::IsListed(w)) {
      for (QAction* action : std::as_const(items_))
        if (!action->isSeparator() && !w->actions().contains(action)) w->addAction(action);
    }
  }
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) scheduleRefresh();
      break;
    default:
      break;
  }
  return false;
}

void MenuBar1::scheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (refreshPending_) Refresh();
  });
}

class MenuBar1* MenuBar1() {
  if (!instance) instance = new class MenuBar1();
  return instance;
}

QAction* ApplePreferences() { return MenuBar1()->Item(QStringLiteral("ApplePreferences")); }
QAction* AppleAboutVellicor() { return MenuBar1()->Item(QStringLiteral("AppleAboutVellicor")); }
QAction* FileShowCaptureWindow() { return MenuBar1()->Item(QStringLiteral("FileShowCaptureWindow")); }
QAction* FileShowPreviewWindow() { return MenuBar1()->Item(QStringLiteral("FileShowPreviewWindow")); }
QAction* WindowCloseWindow() { return MenuBar1()->Item(QStringLiteral("WindowCloseWindow")); }
QAction* WindowMinimizeWindow() { return MenuBar1()->Item(QStringLiteral("WindowMinimizeWindow")); }
QAction* FileSave() { return MenuBar1()->Item(QStringLiteral("FileSave")); }
QAction* EditCopy() { return MenuBar1()->Item(QStringLiteral("EditCopy")); }
QAction* FilePageSetup() { return MenuBar1()->Item(QStringLiteral("FilePageSetup")); }
QAction* FilePrint() { return MenuBar1()->Item(QStringLiteral("FilePrint")); }
