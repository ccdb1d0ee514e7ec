#pragma once
#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QSystemTrayIcon;
class QSize;
class QWidget;

// The program's menus: File, Edit and Window. Linux desktops have no application menu bar,
// so the same menus (one set of actions) appear in the tray icon's menu and in a menu bar
// on each of the program's windows. Command shortcuts are Control shortcuts.
class MenuBar1 : public QObject {
  Q_OBJECT
public:
  MenuBar1();
  ~MenuBar1() override;

  // The item with this name anywhere in the menus, or nullptr.
  QAction* Item(const QString& name) const;
  QList<QMenu*> Menus() const { return menus_; }
  // Gives a window its own menu bar holding the shared menus.
  QMenuBar* AttachTo(QWidget* window);
  // For a window whose controls sit at fixed positions: the menu bar on top and below it a plain
  // area of the given size (at least) for the controls, which is returned.
  QWidget* AttachAbove(QWidget* window, const QSize& area);
  // Installs the application's handler for an item; it returns true when it consumes the command.
  void SetHandler(const QString& itemName, std::function<bool()> handler);
  // Installs the application's enabling rules, run on every refresh before the front window's.
  void SetApplicationRules(std::function<void()> rules) { appRules_ = std::move(rules); }

  // Every item back to its default (enabled when it enables itself), then the application's
  // and the front window's rules. Runs before a menu opens and before an item's shortcut is
  // looked up, so a key acts on the window's state at the moment it is pressed.
  void Refresh();
  // Runs the command of an item: the front window's handler first, then the application's.
  bool Dispatch(const QString& itemName);

  // The tray icon that stands in for the Dock icon; nullptr where the desktop has no tray.
  QSystemTrayIcon* Tray() const { return tray_; }
  void ShowTrayIcon();

private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void scheduleRefresh();
  // Whether the key is one of the items' shortcuts.
  bool isItemShortcut(const QKeyEvent* key) const;

  QList<QMenu*> menus_;
  QHash<QString, QAction*> items_;
  QHash<QString, bool> autoEnable_;
  QHash<QString, std::function<bool()>> handlers_;
  std::function<void()> appRules_;
  QMenu* trayMenu_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  // The items' shortcuts, Shift and the keypad's mark left out.
  QList<QKeyCombination> shortcutKeys_;
  bool refreshPending_ = false;
  bool refreshing_ = false;
};

// The one menu bar, made on first use.
MenuBar1* MenuBar1();

// Item accessors, by the item names.
QAction* ApplePreferences();
QAction* AppleAboutVellicor();
QAction* FileShowCaptureWindow();
QAction* FileShowPreviewWindow();
QAction* WindowCloseWindow();
QAction* WindowMinimizeWindow();
QAction* FileSave();
QAction* EditCopy();
QAction* FilePageSetup();
QAction* FilePrint();
