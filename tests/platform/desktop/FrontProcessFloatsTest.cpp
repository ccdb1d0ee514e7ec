/*
 * Checks FrontProcess::CoveringFloat, which for a shown window gives the floating window that
 * should keep the keyboard, or null. For each case, the first test makes a fresh target and one
 * stays-on-top window of a given kind. It resizes that window so its frame matches the case's
 * rectangle, then compares the result. The second test shows two covering windows and changes
 * which one is in front. Each test calls WindowList::Track before it makes any window.
 */
#include "platform/desktop/FrontProcess.h"
#include "platform/dialogs/WindowList.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Which of our windows keeps the keyboard when another is shown: a floating window (framed, in
// front of the others) that covers all of the shown one, and only such a one; among several, the
// one in front.
namespace {
enum class Float { Plain, Minimised, Hidden, Frameless, OutOfTheManagersHands, NotOnScreen };

const char* name(Float kind) {
  switch (kind) {
    case Float::Plain: return "plain";
    case Float::Minimised: return "minimised";
    case Float::Hidden: return "hidden";
    case Float::Frameless: return "frameless";
    case Float::OutOfTheManagersHands: return "out of the window manager's hands";
    case Float::NotOnScreen: return "not on screen";
  }
  return "";
}

// Top-level and parentless; the unique_ptr deletes it at the end of each case, so no earlier
// case's window is left to cover the next target.
std::unique_ptr<QWidget> window(const QRect& rect, Qt::WindowFlags flags = {}) {
  auto w = std::make_unique<QWidget>(nullptr, Qt::Window | flags);
  w->setGeometry(rect);
  return w;
}
}  // namespace

TEST(FrontProcessFloats, OnlyAFloatingWindowInSightThatCoversAllOfTheWindowKeepsTheKeyboard) {
  WindowList::Track();
  // Covers x 200 to 499 and y 200 to 399: a float starting at 201 misses column 200, and one 299
  // high from 100 ends at 398.
  const QRect shown(200, 200, 300, 200);
  const struct {
    const char* what;
    QRect floatRect;
    Float kind;
    bool shownStaysInFront;  // the shown window itself floats
    bool covers;
  } cases[] = {
      {"wholly over it", {100, 100, 600, 400}, Float::Plain, false, true},
      {"on exactly its rectangle", shown, Float::Plain, false, true},
      {"one pixel short on the left", {201, 100, 600, 400}, Float::Plain, false, false},
      {"one pixel short at the bottom", {100, 100, 600, 299}, Float::Plain, false, false},
      {"over a part of it", {300, 250, 300, 200}, Float::Plain, false, false},
      {"beside it", {600, 200, 100, 100}, Float::Plain, false, false},
      {"minimised", {100, 100, 600, 400}, Float::Minimised, false, false},
      {"hidden", {100, 100, 600, 400}, Float::Hidden, false, false},
      {"without a frame, as the tools window", {100, 100, 600, 400}, Float::Frameless, false, false},
      {"out of the window manager's hands, as an overlay", {100, 100, 600, 400}, Float::OutOfTheManagersHands, false, false},
      {"not shown on the screen", {100, 100, 600, 400}, Float::NotOnScreen, false, false},
      {"over a window that floats itself", {100, 100, 600, 400}, Float::Plain, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " (" << name(c.kind) << ")");
    const auto target = window(shown, c.shownStaysInFront ? Qt::WindowStaysOnTopHint : Qt::WindowFlags());
    target->show();
    Qt::WindowFlags flags = Qt::WindowStaysOnTopHint;
    if (c.kind == Float::Frameless) flags |= Qt::FramelessWindowHint;
    if (c.kind == Float::OutOfTheManagersHands) flags |= Qt::X11BypassWindowManagerHint;
    const auto floating = window(c.floatRect, flags);
    if (c.kind == Float::NotOnScreen) floating->setAttribute(Qt::WA_DontShowOnScreen);
    // Minimised is shown minimised, Hidden is never shown, and NotOnScreen is shown with the
    // attribute that keeps it off the screen.
    if (c.kind == Float::Minimised) floating->showMinimized();
    else if (c.kind != Float::Hidden) floating->show();
    if (c.kind != Float::Hidden) {
      // The rectangle is the frame's: the window goes inside it.
      const QRect frame = floating->frameGeometry(), inside = floating->geometry();
      // Removes the frame's margins from the case's rectangle: with margins of 5, 25, 5 and 5,
      // {100, 100, 600, 400} becomes {105, 125, 590, 370}, whose frame is the case's rectangle
      // again.
      floating->setGeometry(c.floatRect.marginsRemoved(QMargins(inside.left() - frame.left(), inside.top() - frame.top(),
                                                                frame.right() - inside.right(),
                                                                frame.bottom() - inside.bottom())));
      ASSERT_EQ(floating->frameGeometry(), c.floatRect);
    }
    EXPECT_EQ(FrontProcess::CoveringFloat(target.get()), c.covers ? floating.get() : nullptr);
  }
}

// Two floating windows over it: the one in front keeps the keyboard, whichever was made first.
TEST(FrontProcessFloats, OfTwoCoveringFloatingWindowsTheOneInFrontKeepsTheKeyboard) {
  WindowList::Track();
  const auto target = window({200, 200, 300, 200});
  target->show();
  const auto first = window({100, 100, 600, 400}, Qt::WindowStaysOnTopHint);
  const auto second = window({150, 150, 500, 300}, Qt::WindowStaysOnTopHint);
  first->show();
  second->show();
  EXPECT_EQ(FrontProcess::CoveringFloat(target.get()), second.get());
  // Activating the first window brings it in front of the second, so the answer follows the
  // stacking, not the order the windows were made.
  first->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(first.get()));
  EXPECT_EQ(FrontProcess::CoveringFloat(target.get()), first.get());
}
