#pragma once
#include "support/SystemTray.h"
#include "support/TempXdg.h"
#include "support/WindowManager.h"
#include "support/VellicorProcess.h"
#include "support/XTestDriver.h"
#include "support/XvfbServer.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QStringList>

#include <gtest/gtest.h>
#include <functional>
#include <memory>

// One run of the built program on its own Xvfb with its own folders, driven through XTest.
// Start-up is made to log (a crash marker is left beforehand), so tests read what it did.
class ProgramSession {
public:
  explicit ProgramSession(int width = 1280, int height = 1024);
  ~ProgramSession();

  // Writes the preferences file before start: key/value pairs over the defaults. The welcome
  // window is off unless a test asks for it.
  void setPrefs(const QList<QPair<QByteArray, QByteArray>>& prefs);
  // Runs openbox on the display before the program starts; false when it does not come up.
  bool startWindowManager();
  // Runs a system tray (trayer) on the display before the program starts, so its tray icon docks.
  bool startTray();
  // An environment variable for the program (QT_SCALE_FACTOR, say), set before start.
  void setEnv(const QString& name, const QString& value);
  // Starts the program and waits until start-up is done.
  bool start();
  // Ends it with SIGTERM; true when it quit cleanly.
  bool quit();

  // The value stored under key in the preferences file (after a quit, what the program saved).
  QByteArray savedPref(const QByteArray& key) const;
  QByteArray log() const;
  QList<QByteArray> logLines() const;
  int countLog(const QByteArray& line) const;
  bool waitForLog(const QByteArray& line, int count = 1, int timeoutMs = 10000) const;
  // The picture files in "Image Cache", and the index's raw bytes.
  QStringList cacheFiles() const;
  QString cacheFolder() const;
  QByteArray picdata() const;
  bool waitForCacheFiles(int count, int timeoutMs = 10000) const;
  // Waits for a mapped window with this title; its desktop rectangle, or an empty one.
  QRect waitForWindow(const QString& title, int timeoutMs = 10000);
  bool waitForNoWindow(const QString& title, int timeoutMs = 10000);
  // Types into the focused window, as a user would.
  void type(const QString& text);
  // Waits until the window with this title has the keyboard focus.
  bool waitForFocus(const QString& title, int timeoutMs = 10000);
  // Waits until a region overlay is on screen and holds the keyboard.
  bool waitForOverlay(int timeoutMs = 10000);
  // A hot key tapped while the program is still busy with the last one is not acted on (the
  // monitor polls, as it should); these tap again until the program shows it acted: the line
  // logged once more, or the window mapped. False, or an empty rectangle, after five taps.
  bool tapUntilLogged(const char* key, const QByteArray& line);
  QRect tapUntilWindow(const char* key, const QString& title);
  // Shows the tools window by its key and waits until it has been activated, the sign that it
  // takes clicks (one made while it is still being mapped and placed can go unseen); its
  // rectangle then, or an empty one.
  QRect openToolsWindow(const char* key = "F8");

  // Opens the tray icon's menu with a right click, as a user does (startTray first), and waits
  // until the menu holds the keyboard; false when no menu opens or it never takes the keys. The
  // keyboard then walks it: Down, Right into a submenu, Return.
  bool openTrayMenu();
  // Whether a menu of ours is mapped and holds the keyboard now, so a key typed goes into it.
  bool menuHoldsKeyboard();
  // Types the keys into the open menu, each only while the menu holds the keyboard; false, with
  // the keys left untyped, at the first moment it does not.
  bool typeIntoMenu(const QList<const char*>& keys);
  // Walks the tray icon's menu by keys, as a user does, until the command chosen has acted, which
  // done() tells. The toolkit closes an open menu when an application deactivation reaches it
  // after the menu opened (the late word of a window of ours minimised a moment before), and a
  // key that went into the menu just then is lost: such a menu is opened again and walked from
  // its start. So is one the keys left open without acting, once Escape has closed it. Fails,
  // saying what each walk met, when no menu opens or the command has not acted after a few walks.
  ::testing::AssertionResult walkTrayMenu(const QList<const char*>& keys, const std::function<bool()>& done);
  // Waits until the program has read every request a later launch sent it so far: a line it does
  // not understand, sent over its socket (named by its lock), which it answers by closing the
  // connection once it has read the requests before. False when it does not within the time.
  bool settleRequests(int timeoutMs = 10000);
  // The picture on the clipboard now, read by another client (xclip); null when there is none.
  QImage clipboardPicture() const;
  // openbox, with trayer for the icon when withTray (waiting until the icon docked), then the
  // program with these preferences; the pointer is then parked in the top-left corner.
  void startOnDesktop(const QList<QPair<QByteArray, QByteArray>>& prefs, bool withTray);
  // Waits until the menu openTrayMenu opened has closed.
  bool waitForTrayMenuClosed(int timeoutMs = 5000);

  XvfbServer x;
  TempXdg xdg;
  std::unique_ptr<XTestDriver> input;
  std::unique_ptr<WindowManager> windowManager;
  std::unique_ptr<SystemTray> tray;
  std::unique_ptr<VellicorProcess> program;
};
