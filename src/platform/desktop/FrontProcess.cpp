#include "platform/desktop/FrontProcess.h"

#include "platform/dialogs/WindowList.h"
#include "platform/x11/X11WindowState.h"

#include <QApplication>
#include <QWindow>
#include <QWidget>

namespace {
// A floating window the user answers: framed and in the window manager's hands, unlike the tools
// window or a region selection's overlay.
bool floats(const QWidget* w) {
  const Qt::WindowFlags flags = w->windowFlags();
  return flags.testFlag(Qt::WindowStaysOnTopHint) && !flags.testFlag(Qt::FramelessWindowHint) &&
         !flags.testFlag(Qt::X11BypassWindowManagerHint);
}

// Minimised as the window manager has it, also before the toolkit has handled the events saying so.
bool minimised(const QWidget* w) { return w->isMinimized() || X11WindowState::IsIconic(w); }

// The question that blocks w (a modal dialog over it, or over every window), if any.
QWidget* blockingQuestion(const QWidget* w) {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == w || !modal->isVisible()) return nullptr;
  // A window that belongs to the question is not blocked by it (OverWaitingDialog).
  if (modal->windowHandle() && w->windowHandle() &&
      modal->windowHandle()->isAncestorOf(w->windowHandle(), QWindow::IncludeTransients))
    return nullptr;
  if (modal->windowModality() == Qt::ApplicationModal) return modal;
  const QWidget* parent = modal->parentWidget() ? modal->parentWidget()->window() : nullptr;
  return parent == w ? modal : nullptr;
}

// Raises w and asks for the keyboard for it; while a question blocks it, the question stays over
// it and keeps the keyboard (activated, w would only pass it back, and keys typed in between
// would be lost on a window that takes none).
void activate(QWidget* w) {
  w->raise();
  if (QWidget* question = blockingQuestion(w)) {
    question->raise();
    question->activateWindow();
    return;
  }
  w->activateWindow();
}
}  // namespace

QWidget* FrontProcess::CoveringFloat(const QWidget* window) {
  // A window that stays in front itself comes over the floating ones.
  if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return nullptr;
  // The window's own rectangle: a window not yet framed has no frame to compare.
  const QRect rect = window->geometry();
  const QList<QWidget*> windows = WindowList::Windows();
  for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
    QWidget* w = *it;
    if (w == window || !floats(w) || minimised(w) || w->testAttribute(Qt::WA_DontShowOnScreen)) continue;
    if (w->frameGeometry().contains(rect)) return w;
  }
  return nullptr;
}

void FrontProcess::BringToFront() {
  // The window the user activated last, not whichever Qt happens to list last. Coming forward
  // leaves minimised windows where the user put them: activated, one would be restored at once
  // or, held back by the toolkit, whenever it is next mapped, taking the keys from the window in
  // front then.
  const QList<QWidget*> windows = WindowList::Windows();
  QWidget* front = nullptr;
  for (auto it = windows.crbegin(); it != windows.crend() && !front; ++it)
    if (!(*it)->isMinimized()) front = *it;
  if (!front || front->testAttribute(Qt::WA_DontShowOnScreen)) return;
  // Minimised by the window manager before the toolkit heard of it; or restored a moment ago by a
  // show command, which has asked for its activation already.
  if (X11WindowState::IsIconic(front)) return;
  if (QWidget* cover = CoveringFloat(front)) front = cover;
  activate(front);
}

void FrontProcess::ShowWindow(QWidget* window) {
  QWidget* cover = CoveringFloat(window);
  // Minimised where the toolkit does not know it yet, the window stays so whatever the toolkit is
  // asked: show() does nothing, and its activation waits for a map that never comes. The window
  // manager is asked to restore and activate it, ahead of the toolkit's own requests below.
  if (!window->isMinimized() && X11WindowState::IsIconic(window)) X11WindowState::Activate(window);
  // A minimised window is unmapped (iconic): show() leaves it so, and Qt holds an activation back
  // until the window is mapped again. Leaving the minimised state maps it, which the window
  // manager takes as a request to restore it; the activation then goes out once it is mapped.
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  // Under a floating window that hides it, a window mapped now must not take the keyboard the
  // window manager gives to a new window.
  const bool quiet = cover && !window->isVisible() && !window->testAttribute(Qt::WA_ShowWithoutActivating);
  if (quiet) window->setAttribute(Qt::WA_ShowWithoutActivating, true);
  window->show();
  if (quiet) window->setAttribute(Qt::WA_ShowWithoutActivating, false);
  if (cover) {
    window->raise();
    activate(cover);
    WindowList::BringForward(window);
    WindowList::BringForward(cover);
    return;
  }
  activate(window);
  // In front from now on, also for a caller that brings the application forward right after,
  // before the window manager has answered with the activation.
  WindowList::BringForward(window);
}

bool FrontProcess::Reopen() {
  const QList<QWidget*> windows = WindowList::Windows();
  if (windows.isEmpty()) return false;
  QWidget* front = windows.last();
  for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
    if (!minimised(*it) && !(*it)->testAttribute(Qt::WA_DontShowOnScreen)) {
      front = *it;
      break;
    }
  }
  ShowWindow(front);
  return true;
}

void FrontProcess::OverWaitingDialog(QWidget* window) {
  if (!window || !window->isWindow()) return;
  // The latest modal window: a window that belongs to it is blocked by none (nor by those under it).
  QWindow* waiting = QGuiApplication::modalWindow();
  window->winId();
  QWindow* handle = window->windowHandle();
  if (!handle || handle == waiting || window->windowModality() != Qt::NonModal) return;
  handle->setTransientParent(waiting);
}
