#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

// Sends keys and clicks to an X server through XTest, and reads what it shows, for tests that
// drive the real program.
class XTestDriver {
public:
  explicit XTestDriver(const QString& display);
  ~XTestDriver();
  XTestDriver(const XTestDriver&) = delete;
  XTestDriver& operator=(const XTestDriver&) = delete;

  bool ok() const { return display_ != nullptr; }
  // Key by X key symbol name ("F7", "Shift_L", "Escape", "Return", "a").
  void keyDown(const char* keysym);
  void keyUp(const char* keysym);
  // Press, hold for holdMs, release.
  void tap(const char* keysym, int holdMs = 30);
  // The modifiers and the key go down at once (one flush), then all come up at once, key first:
  // as a macro tool or a quick hand types Control-S, the whole press within a millisecond. With a
  // lead, the modifiers go down that many microseconds ahead of the key and up after it, each step
  // in a flush of its own.
  void tapTogether(const QStringList& modifiers, const char* keysym, int leadMicroseconds = 0);
  void moveTo(int x, int y);
  void buttonDown(int button = 1);
  void buttonUp(int button = 1);
  void click(int x, int y, int button = 1);
  // Two clicks 60 ms apart, well within the double-click time: a double click (or a region's
  // double press).
  void doubleClick(int x, int y);
  // The root window's pixels.
  QImage grabRoot(const QRect& rect = QRect());
  // Names (WM_NAME) of the mapped top-level windows.
  QStringList mappedWindowNames();
  // Geometry of the first mapped window whose name is name; empty when none.
  QRect windowGeometry(const QString& name);
  // The title of the window that has the keyboard focus (or of its nearest named parent).
  QString focusedWindowName();
  // Asks the first mapped window with this name to close, as a window manager's close button does.
  bool closeWindow(const QString& name);
  // Drags files from a window of this client onto the point (desktop coordinates) and drops
  // them there, through the X drag-and-drop protocol, as a file manager does. True when the
  // window under the point accepted and finished the drop.
  bool dropFiles(const QPoint& at, const QStringList& paths, int timeoutMs = 5000);
  // The same with a text, as another program's drag of selected text offers it.
  bool dropText(const QPoint& at, const QByteArray& utf8, int timeoutMs = 5000);
  // The outer rectangle of the first mapped window with this name: the window grown by the frame
  // the window manager says it drew around it (_NET_FRAME_EXTENTS); empty when there is none.
  QRect windowFrameGeometry(const QString& name);
  // The name of the window that the first mapped window with this name is transient for
  // (WM_TRANSIENT_FOR); empty when it is transient for none, "(no name)" for a window without one.
  // A window not shown (a program's hidden leader window, say) is named behind "(hidden) ".
  QString transientFor(const QString& name);
  // True when a window with this name, mapped or not, is iconic (minimised) by its WM_STATE.
  bool iconic(const QString& name);
  // Geometries of every mapped window with this name.
  QList<QRect> windowGeometries(const QString& name);
  // Sets the root window's own background, which the server repaints wherever a window goes away.
  void setRootBackground(unsigned rgb);
  // Fills a rectangle of the root window with one colour (a known picture to grab).
  void fillRoot(const QRect& rect, unsigned rgb);
  // Maps a plain top-level window of one colour; it stays until the driver goes.
  void createWindow(const QRect& rect, unsigned rgb, const QString& title);
  // Maps a window that records the keys it receives, and gives it the input focus once it shows.
  void createKeyWindow(const QRect& rect, const QString& title);
  // The key presses received since the last call, by X key symbol name: those the key window got
  // as they are, those taken by grabKey as "grab NAME".
  QStringList takeKeyPresses();
  // Takes this key (without modifiers) from every other client, as another program's hot key would.
  void grabKey(const char* keysym);
  // Replaces the monitors (XRandR) with these, the first the primary, for as long as the driver lives.
  void setMonitors(const QVector<QRect>& monitors);
  // Names of the mapped top-level windows, lowest first (children of the root in stacking order;
  // a window manager's frame stands for the window it holds).
  QStringList stackingOrder();
  // The window manager's side of a window's life: its clients (_NET_CLIENT_LIST), mapped or not.
  enum class WmState { Missing, Withdrawn, Normal, Iconic };
  // WM_STATE of the window manager's first client with this name (Missing when there is none).
  WmState wmState(const QString& name);
  // Asks the window manager to minimise that client, as ICCCM has a program or a task bar ask
  // (WM_CHANGE_STATE to IconicState); false when there is none.
  bool iconify(const QString& name);
  // Names of the window manager's clients, lowest first (_NET_CLIENT_LIST_STACKING), leaving out
  // docks (a tray's panel, which stays above everything).
  QStringList clientStacking();
  // Whether the client the window manager calls active (_NET_ACTIVE_WINDOW) has this name.
  bool isActive(const QString& name);
  // Open popup menus of the program's: windows over the desktop that no window manager frames,
  // without a title of their own.
  int openMenus();
  // A mapped top-level window (a child of the root: a window manager's frame stands for the
  // window it holds) with a window of one process in it.
  struct TopLevel {
    QString name;  // the process's window's WM_NAME
    QRect rect;    // the top-level's place, frame included
    bool overrideRedirect = false;  // out of the window manager's hands, as overlays and panels are
  };
  // The mapped top-levels that hold a window of the process pid, by its _NET_WM_PID.
  QList<TopLevel> topLevelsOf(long pid);
  // The window manager's first client with this name: its _MOTIF_WM_HINTS as the program set them
  // (flags, functions, decorations, input mode, status; empty when there are none), and the
  // actions the window manager allows on it (_NET_WM_ALLOWED_ACTIONS, as atom names).
  QList<long> motifHints(const QString& name);
  QStringList allowedActions(const QString& name);
  // True while another client holds the keyboard grab (the region overlay takes it, and a popup
  // menu). The probe's own grab never stands in the way of the program's (see the .cpp), so it
  // may be asked while the program is still taking its grab.
  bool keyboardGrabbedByOther();
  // True while another client holds the pointer grab (a drag in progress takes it, and a menu).
  bool pointerGrabbedByOther();
  void sync();
  // Waits until the program that owns the window manager's client with this name, and then the
  // window manager, have handled everything sent to them so far: the client answers a drag's
  // position (XDND) once it has handled the events before it, sending its earlier requests first;
  // then the window manager answers a frame-extents request of ours, after those requests. So a
  // request the program had still to make (a held-back activation) has had its effect. False
  // when either did not answer within the time.
  bool settle(const QString& name, int timeoutMs = 10000);
  // Counts the times the window manager's client with this name gets the keyboard focus from now
  // on (FocusIn events, each seen however briefly it kept the focus) until the watch is read.
  // False when there is no such client.
  bool watchFocus(const QString& name);
  int focusGainedSinceWatch();

private:
  // A drop of data offered in these types (an X atom's name and the bytes for it).
  bool dropOffers(const QPoint& at, const QList<QPair<QByteArray, QByteArray>>& offers, int timeoutMs);
  unsigned long makeWindow(const QRect& rect, unsigned rgb, const QString& title, long eventMask);

  void* display_ = nullptr;
  unsigned long keyWindow_ = 0;
  // A second connection for the grab probes, whose requests can be sent without waiting for replies.
  void* grabProbe_ = nullptr;
  unsigned grabProbeRoot_ = 0;
  // A connection of its own that receives the focus events of the watched window.
  void* focusWatch_ = nullptr;
  int focusGained_ = 0;
  // The last click, to keep the next one at the same place from making a double click with it.
  QElapsedTimer lastClick_;
  QPoint lastClickAt_;
  int lastClickButton_ = 0;
};
