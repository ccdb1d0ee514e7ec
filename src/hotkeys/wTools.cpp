/*
 * Runs the tools window: a frameless window that stays on top and takes its size, shape and
 * backdrop from the current theme's picture and mask. Nine invisible child areas, placed from
 * theme attributes, act as its buttons through the event filter. Opening sets run state 1, places
 * the window, builds the backdrop and arms Timer1, which closes the window after the FadeDelay
 * preference; mouse movement, entering, leaving and activation restart that count. Most areas hide
 * and close the window before their command runs, and closing returns the run state to 0. The
 * wTools() function keeps one open window, making a new one once the last has closed.
 */
#include "hotkeys/wTools.h"

#include "hotkeys/ThemeData.h"

#include "browser/wImageBrowser.h"
#include "capture/GlobalCapture.h"
#include "hotkeys/KeyCombo.h"
#include "hotkeys/Themes.h"
#include "movie/wMovieSetup.h"
#include "platform/Clock.h"
#include "platform/desktop/FrontProcess.h"
#include "platform/x11/Compositor.h"
#include "platform/pictures/PictureMask.h"
#include "platform/Screens.h"
#include "platform/x11/WindowHider.h"
#include "platform/ValueText.h"
#include "prefs/wAbout.h"
#include "prefs/wPreferences.h"
#include "shell/App.h"
#include "shell/Logger.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"
#include "shell/WindowGroup.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {
// Ticks are 60 a second: a deactivation within this many ticks of opening closes the window.
constexpr int64_t kEarlyDeactivationTicks = 60;

// Each row holds an area's object name, its tooltip and the theme attribute that holds its
// "left,top,width,height" geometry. The constructor makes one area per row, and
// SetControlPositions looks rows up by name.
const char* const kAreas[][3] = {
    {"regionClick", "Capture a region of the screen", "ButtonRegion"},
    {"screenClick", "Take a screenshot of the whole screen.", "ButtonScreen"},
    {"movieClick", "Make a movie.", "ButtonMovie"},
    {"aboutClick", "Show the about window.", "ButtonAbout"},
    {"previewClick", "Show previous screenshots.", "ButtonPreview"},
    {"objectsClick", "Capture windows, the dock, or the menubar.", "ButtonObjects"},
    {"closeClick", "Close the capture window.", "ButtonClose"},
    {"prefClick", "Display the preferences window.", "ButtonPreferences"},
    {"quitClick", "Vellicor will no longer respond to hotkeys.", "ButtonQuit"},
};

}  // namespace

wTools::wTools() {
  setObjectName(QStringLiteral("wTools"));
  // Frameless, so the title is never shown; it names the window for the desktop and for tests.
  setWindowTitle(QStringLiteral("Vellicor Tools"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Drawn with alpha where a compositor runs; the X shape cuts the window where none does
  // (an alpha window without a compositor shows black).
  if (Compositor::IsRunning()) setAttribute(Qt::WA_TranslucentBackground);
  setMouseTracking(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0x7C, 0x7C, 0x7C));
  setPalette(pal);
  resize(500, 215);
  setMinimumSize(64, 64);
  // Areas start with no geometry; SetControlPositions, called from Open, places them.
  for (const auto& a : kAreas) area(a[0], a[1]);
  Timer1 = new Timer1Class(this);
  Timer1->setParent(this);
  Timer1->SetPeriod(5000);
  Timer1->SetMode(2);
  // Opening from the constructor means a new window is already placed, shaped and in run state 1;
  // without a theme picture, it is already closed when the constructor returns.
  Open();
}

wTools::~wTools() = default;

QWidget* wTools::area(const char* name, const char* helpTag) {
  auto* w = new QWidget(this);
  w->setObjectName(QString::fromLatin1(name));
  w->setToolTip(QString::fromUtf8(helpTag));
  w->setFocusPolicy(Qt::NoFocus);
  w->setMouseTracking(true);
  w->installEventFilter(this);
  return w;
}

void wTools::Open() {
  RunTools::DebugWrite(QStringLiteral(" -- CaptureWindow.Open()"));
  // Positions come first: SetControlPos sizes and centres the window from WindowPosition, and
  // MakeBackdrop then resizes it to the picture and fixes that size, leaving the centring based on
  // the WindowPosition size.
  SetControlPositions();
  RunTools::SetAppState(1);
  OpenedAt = Clock::Current().Ticks();
  MakeBackdrop();
  // MakeBackdrop closed the window for want of a picture, so no timer period or window group is
  // set up.
  if (closed_) return;
  // Out-of-range delays are taken as the nearest bound, so the window never closes at once.
  const int32_t delay = qBound(1, ValueText::ToInt(PreferenceManager::GetPref(QStringLiteral("FadeDelay"))), 9);
  // For example, a FadeDelay of 0 gives a 1000 ms period and one of 30 gives 9000 ms.
  Timer1->SetPeriod(delay * 1000);
  windowGroup = std::make_unique<WindowGroup>(this);
  windowGroup->SetLevel(501);
}

void wTools::SetControlPositions() {
  RunTools::DebugWrite(QStringLiteral("Setting Control Positions"));
  // The same nine names as kAreas in another order; without a current theme, every area gets empty
  // bounds and so a zero-size geometry that no click reaches.
  const char* const order[] = {"regionClick", "screenClick", "movieClick",   "closeClick",  "prefClick",
                               "quitClick",   "aboutClick",  "previewClick", "objectsClick"};
  const Themes::ThemePtr theme = Themes::CurrentTheme();
  for (const char* name : order) {
    for (const auto& a : kAreas) {
      if (qstrcmp(a[0], name) != 0) continue;
      SetControlPos(findChild<QWidget*>(QString::fromLatin1(name)),
                    theme ? theme->GetAttribute(QString::fromLatin1(a[2])) : QString());
    }
  }
}

// Besides placing control, each call also resizes and centres the whole window, so
// SetControlPositions repeats that placement once per area. For example, "0,0,ScreenWidth,200" on
// an unscaled 1920x1080 main screen becomes "0,0,1920,200", giving a 1920x200 window at left 0 and
// top 440; missing fields count as 0 and are raised to the 64-pixel minimum.
void wTools::SetControlPos(QWidget* control, const QString& bounds) {
  auto field = [](const QStringList& fields, int i) {
    return i < fields.size() ? ThemeData::Coordinate(fields[i]) : 0;
  };
  if (control) {
    if (bounds.trimmed().isEmpty()) {
      control->setGeometry(0, 0, 0, 0);
    } else {
      const QStringList f = bounds.split(QLatin1Char(','));
      control->setGeometry(field(f, 0), field(f, 1), field(f, 2), field(f, 3));
    }
  }
  const Themes::ThemePtr theme = Themes::CurrentTheme();
  const QList<QRect> screens = Screens::Current().List();
  // Without any listed screen, a 1024x768 screen at the origin is assumed.
  const QRect screen0 = screens.isEmpty() ? QRect(0, 0, 1024, 768) : screens.first();
  QString position = theme ? theme->GetAttribute(QStringLiteral("WindowPosition")) : QString();
  position.replace(QStringLiteral("ScreenWidth"), QString::number(screen0.width()));
  position.replace(QStringLiteral("ScreenHeight"), QString::number(screen0.height()));
  const QStringList f = position.split(QLatin1Char(','));
  const int width = qMax(minimumWidth(), field(f, 2));
  const int height = qMax(minimumHeight(), field(f, 3));
  resize(width, height);
  // Centred in Qt's pixels on the main screen, wherever it lies and however it is scaled.
  const QRect main = Screens::Current().WidgetGeometry(screen0);
  const int left = ValueText::Whole((main.width() - width) / 2.0);
  const int top = ValueText::Whole((main.height() - height) / 2.0);
  move(main.topLeft() + QPoint(left, top));
}

void wTools::MakeBackdrop() {
  RunTools::DebugWrite(QStringLiteral("CaptureWindow::MakeBackdrop()"));
  const QImage picture = Themes::ThemeImage();
  if (picture.isNull()) {
    Logger::WriteDebugMessage(QStringLiteral("No ThemeScene Loaded"));
    // Closing here runs closeEvent, which sets closed_ too and returns run state 1 to 0; Open and
    // Show check closed_ afterwards.
    closed_ = true;
    close();
    return;
  }
  // No mask: fully opaque.
  cgimage = PictureMask::Apply(picture, Themes::ThemeMask()).convertToFormat(QImage::Format_ARGB32);
  resize(cgimage.size());
  // The picture decides the size: the window manager may neither resize nor maximise the window.
  setFixedSize(size());
  // The X shape works without a compositor; lacking transparency is never a reason to quit.
  // Pixels at least half opaque belong to the shape.
  setMask(QBitmap::fromImage(cgimage.createAlphaMask(Qt::ThresholdAlphaDither)));
}

void wTools::paintEvent(QPaintEvent*) {
  if (cgimage.isNull()) return;
  QPainter p(this);
  // Source mode writes the picture's pixels, alpha included, in place of the grey palette
  // background rather than blending over it.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  if (testAttribute(Qt::WA_TranslucentBackground)) {
    p.drawImage(0, 0, cgimage);
    return;
  }
  // Without a compositor there is nothing to blend with: the shape cuts the window, and what it
  // keeps shows the picture's own colours, not darkened towards black by the mask's alpha.
  p.drawImage(0, 0, cgimage.convertToFormat(QImage::Format_RGB32));
}

void wTools::Show() {
  if (closed_) return;
  FrontProcess::ShowWindow(this);
}

// Unlike Show, this also brings the program to the front and restarts the fade count.
void wTools::Reveal() {
  if (closed_) return;
  FrontProcess::OverWaitingDialog(this);
  App::BringToFront();
  FrontProcess::ShowWindow(this);
  KeepAlive();
}

void wTools::KeepAlive() {
  // Switching Timer1 off and back to mode 2 starts its period afresh, so each call postpones the
  // close by a full FadeDelay.
  Timer1->SetMode(0);
  Timer1->SetMode(2);
}

void wTools::Timer1_Action() {
  // A firing while the invoke key is held is skipped; the window stays until a later firing finds
  // the key released.
  if (GlobalCapture::key_invoke && GlobalCapture::key_invoke->IsBeingPressed()) return;
  FadeOut(QStringLiteral("Timer1"));
}

void wTools::FadeOut(const QString& caller) {
  RunTools::DebugWrite(QStringLiteral(" -- CaptureWindow.FadeOut"));
  RunTools::DebugWrite(QStringLiteral("Caller = ") + caller);
  RunTools::DebugWrite(QStringLiteral("Fading out..."));
  RunTools::DebugWrite(QStringLiteral("Closing Window"));
  close();
}

void wTools::keyPressEvent(QKeyEvent* event) {
  RunTools::DebugWrite(QStringLiteral(" -- CaptureWindow.KeyDown()"));
  if (event->key() == Qt::Key_Escape) close();
  // The key is always passed on, Escape included.
  event->ignore();
}

void wTools::closeEvent(QCloseEvent* event) {
  closed_ = true;
  Timer1->SetMode(0);
  // A close during any other run state leaves that state as it is and only logs it.
  if (RunTools::AppState() == 1)
    RunTools::SetAppState(0);
  else
    RunTools::DebugWrite(QStringLiteral("state error"));
  event->accept();
}

void wTools::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange) {
    if (isActiveWindow()) {
      RunTools::DebugWrite(QStringLiteral(" -- Capture Window Activated"));
      RunTools::DebugWrite(QStringLiteral("Calling KeepAlive"));
      KeepAlive();
    } else {
      Deactivate();
    }
  }
  QWidget::changeEvent(event);
}

void wTools::Deactivate() {
  // Only acts when the window is visible and the program is in front.
  if (!isVisible() || !TheApp() || !TheApp()->AppIsFront) return;
  RunTools::DebugWrite(QStringLiteral(" -- CaptureWindow.Deactivate()"));
  // At 60 ticks a second, a deactivation within one second of opening closes the window; later
  // deactivations leave closing to Timer1.
  if (Clock::Current().Ticks() - OpenedAt < kEarlyDeactivationTicks) {
    RunTools::DebugWrite(QStringLiteral("Calling FadeOut()"));
    FadeOut(QStringLiteral("Deactivate"));
  }
}

void wTools::enterEvent(QEnterEvent*) {
  RunTools::DebugWrite(QStringLiteral(" -- MouseEnter()"));
  RunTools::DebugWrite(QStringLiteral("Calling KeepAlive()"));
  KeepAlive();
}

void wTools::leaveEvent(QEvent*) {
  RunTools::DebugWrite(QStringLiteral(" -- MouseExit()"));
  RunTools::DebugWrite(QStringLiteral("Calling KeepAlive()"));
  KeepAlive();
}

void wTools::mouseMoveEvent(QMouseEvent*) { KeepAlive(); }

bool wTools::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) KeepAlive();
  // The area receives the mouse-up when its mouse-down was taken.
  if (event->type() == QEvent::MouseButtonPress) return true;
  if (event->type() != QEvent::MouseButtonRelease) return false;
  auto* me = static_cast<QMouseEvent*>(event);
  auto* control = static_cast<QWidget*>(watched);
  // A release outside the area cancels the click, so dragging off a button does nothing.
  if (!control->rect().contains(me->position().toPoint())) return true;
  const QString name = watched->objectName();
  if (name == QLatin1String("regionClick")) regionClick_MouseUp();
  else if (name == QLatin1String("screenClick")) screenClick_MouseUp();
  else if (name == QLatin1String("movieClick")) movieClick_MouseUp();
  else if (name == QLatin1String("aboutClick")) aboutClick_MouseUp();
  else if (name == QLatin1String("previewClick")) previewClick_MouseUp();
  else if (name == QLatin1String("objectsClick")) objectsClick_MouseUp();
  else if (name == QLatin1String("closeClick")) closeClick_MouseUp();
  else if (name == QLatin1String("prefClick")) prefClick_MouseUp();
  else if (name == QLatin1String("quitClick")) quitClick_MouseUp();
  return true;
}

template <typename Command>
void wTools::closeThen(Command command) {
  // With WA_DeleteOnClose set, the QPointer tells whether the window still exists once
  // HideUntilOffScreen returns; command captures nothing of the window, so it runs either way.
  QPointer<class wTools> self(this);
  Timer1->SetMode(0);
  // The command may grab the screen: the window must be gone from it first.
  WindowHider::HideUntilOffScreen(this);
  // Closing before the command returns the run state from 1 to 0 before the command starts.
  if (self) close();
  command();
}

void wTools::regionClick_MouseUp() {
  closeThen([] { GlobalCapture::DoRegionCapture(QStringLiteral("CaptureWindow")); });
}

void wTools::screenClick_MouseUp() {
  closeThen([] { GlobalCapture::DoFullscreenCapture(); });
}

void wTools::movieClick_MouseUp() {
  closeThen([] { wMovieSetup()->Show(); });
}

void wTools::aboutClick_MouseUp() {
  closeThen([] { wAbout()->Show(); });
}

void wTools::previewClick_MouseUp() {
  closeThen([] { wImageBrowser()->Show(); });
}

void wTools::objectsClick_MouseUp() {
  closeThen([] { GlobalCapture::DoObjectCapture(); });
}

// Closes without hiding first, since no command follows.
void wTools::closeClick_MouseUp() { FadeOut(QStringLiteral("StaticText2")); }

void wTools::prefClick_MouseUp() {
  // Preferences open before this window closes, and not through closeThen; the guard covers the
  // window being closed or deleted while Show runs.
  QPointer<class wTools> self(this);
  wPreferences()->Show();
  if (self && !closed_) close();
}

void wTools::quitClick_MouseUp() {
  // The window is left open; what happens to it is up to QuitAsked.
  if (TheApp()) TheApp()->QuitAsked();
}

class wTools* wTools() {
  // The QPointer becomes null when a closed window is deleted, and IsClosed catches one closed but
  // not yet deleted; either way a new window is made, and its constructor opens it.
  static QPointer<class wTools> window;
  if (!window || window->IsClosed()) window = new class wTools();
  return window;
}
