// The selection rules of the region overlay, without a window.
#include "capture/SelectionModel.h"
#include "support/FakeClock.h"
#include "support/FakeKeyboard.h"

#include <gtest/gtest.h>

namespace {
class RegionSelectionModel : public ::testing::Test {
protected:
  void SetUp() override {
    Clock::SetCurrent(&clock);
    Keyboard::SetCurrent(&keyboard);
    model.Init(1000, 700);
  }
  void TearDown() override {
    Clock::SetCurrent(nullptr);
    Keyboard::SetCurrent(nullptr);
  }
  // A press well after the previous one, so it is never a double press.
  SelectionModel::Press press(int x, int y) {
    clock.ticks += 100;
    return model.MouseDown(x, y);
  }
  void drag(int fromX, int fromY, int toX, int toY) {
    ASSERT_EQ(press(fromX, fromY), SelectionModel::Press::Taken);
    model.MouseDrag(toX, toY);
    model.MouseUp();
  }
  const Rect& sel() const { return *model.SelectionRect; }
  void expectRect(int l, int t, int w, int h) const {
    EXPECT_EQ(sel().left, l);
    EXPECT_EQ(sel().top, t);
    EXPECT_EQ(sel().width, w);
    EXPECT_EQ(sel().height, h);
  }

  FakeClock clock;
  FakeKeyboard keyboard;
  SelectionModel model;
};
}  // namespace

TEST_F(RegionSelectionModel, StartsEmptyAtTheOrigin) {
  expectRect(0, 0, 0, 0);
  EXPECT_EQ(model.ResizingPoint, -1);
  EXPECT_FALSE(model.CanAccept());
}

TEST_F(RegionSelectionModel, DragFromAPointSelectsExactlyUpToTheMouse) {
  ASSERT_EQ(press(100, 100), SelectionModel::Press::Taken);
  model.MouseDrag(200, 150);
  expectRect(100, 100, 100, 50);
  model.MouseDrag(210, 160);
  expectRect(100, 100, 110, 60);
}

TEST_F(RegionSelectionModel, ClickWithoutDragLeavesAnEmptySelectionAtThePress) {
  drag(100, 100, 100, 100);
  expectRect(100, 100, 0, 0);
  EXPECT_FALSE(model.CanAccept());
}

// A line has no pixel to shoot: it is not accepted, so no shot fails on it.
TEST_F(RegionSelectionModel, OnlyASelectionWithAnAreaIsAccepted) {
  struct Case {
    int toX, toY;
    bool accepted;
  } cases[] = {{100, 300, false}, {300, 100, false}, {101, 101, true}, {50, 40, true}};
  for (const Case& c : cases) {
    model.Init(1000, 700);
    drag(100, 100, c.toX, c.toY);
    EXPECT_EQ(model.CanAccept(), c.accepted) << c.toX << "," << c.toY;
  }
}

TEST_F(RegionSelectionModel, DragInsideMovesWithoutResizing) {
  drag(100, 100, 300, 250);
  ASSERT_EQ(press(150, 150), SelectionModel::Press::Taken);
  EXPECT_TRUE(model.dragging);
  model.MouseDrag(160, 155);
  expectRect(110, 105, 200, 150);
  model.MouseUp();
  EXPECT_FALSE(model.dragging);
}

TEST_F(RegionSelectionModel, EachCornerKeepsTheOppositeEdges) {
  struct Case {
    int cornerX, cornerY, expectedIndex;
    int l, t, w, h;  // after a drag step of (+10, +20)
  };
  // Selection (100, 100, 200, 150): right 300, bottom 250.
  const Case cases[] = {
      {100, 100, 0, 110, 120, 190, 130},  // top-left: right and bottom stay
      {300, 100, 1, 100, 120, 210, 130},  // top-right: left and bottom stay
      {300, 250, 2, 100, 100, 210, 170},  // bottom-right: left and top stay
      {100, 250, 3, 110, 100, 190, 170},  // bottom-left: right and top stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedIndex);
    model.SelectionRect->SetRect(100, 100, 200, 150);
    ASSERT_EQ(press(c.cornerX, c.cornerY), SelectionModel::Press::Taken);
    EXPECT_EQ(model.ResizingPoint, c.expectedIndex);
    model.MouseDrag(c.cornerX + 10, c.cornerY + 20);
    model.MouseUp();
    expectRect(c.l, c.t, c.w, c.h);
  }
}

TEST_F(RegionSelectionModel, ShiftMakesItSquareEvenLeftwards) {
  keyboard.shift = true;
  drag(500, 400, 600, 450);
  expectRect(500, 400, 100, 100);
  // Dragged to the left of its anchor: the raw width is negative, so it grows upwards too.
  model.SelectionRect->SetRect(0, 0, 0, 0);
  drag(500, 400, 420, 430);
  expectRect(500, 400, -80, -80);
  EXPECT_EQ(sel().AbsTop(), 320);
}

TEST_F(RegionSelectionModel, ShiftSquareTallerThanTheWindowEndsOnTheBottomEdge) {
  keyboard.shift = true;
  drag(100, 100, 900, 120);  // 800 wide, so 800 high on a 700 high window
  EXPECT_EQ(sel().AbsHeight(), 800);
  EXPECT_EQ(sel().AbsBottom(), 700);
  EXPECT_LT(sel().AbsTop(), 0);
}

TEST_F(RegionSelectionModel, MovingAgainstAnEdgeStopsItThere) {
  model.SelectionRect->SetRect(900, 100, 50, 50);
  ASSERT_EQ(press(920, 120), SelectionModel::Press::Taken);
  model.MouseDrag(1020, 120);
  expectRect(950, 100, 50, 50);
  model.MouseDrag(-500, -500);
  expectRect(0, 0, 50, 50);
}

TEST_F(RegionSelectionModel, ResizingPastTheRightEdgeShiftsTheSelectionLeft) {
  model.SelectionRect->SetRect(900, 100, 50, 50);
  ASSERT_EQ(press(950, 150), SelectionModel::Press::Taken);
  ASSERT_EQ(model.ResizingPoint, 2);
  model.MouseDrag(1050, 150);
  expectRect(850, 100, 150, 50);
}

TEST_F(RegionSelectionModel, PressesUnderThirtyTicksApartAccept) {
  drag(100, 100, 200, 200);
  const int64_t first = clock.ticks;
  clock.ticks = first + 29;
  EXPECT_EQ(model.MouseDown(150, 150), SelectionModel::Press::Accept);
  // An accepting press is not remembered: 30 ticks after the first taken press is a new press.
  clock.ticks = first + 30;
  EXPECT_EQ(model.MouseDown(150, 150), SelectionModel::Press::Taken);
}

TEST_F(RegionSelectionModel, ArrowsNudgeOnePixelEachAndMayLeaveTheWindow) {
  model.SelectionRect->SetRect(0, 10, 50, 50);
  keyboard.held = {SelectionModel::kLeftArrow};
  EXPECT_TRUE(model.Nudge());
  expectRect(-1, 10, 50, 50);
  keyboard.held = {SelectionModel::kRightArrow, SelectionModel::kDownArrow};
  EXPECT_TRUE(model.Nudge());
  expectRect(0, 11, 50, 50);
  keyboard.held = {SelectionModel::kUpArrow};
  EXPECT_TRUE(model.Nudge());
  expectRect(0, 10, 50, 50);
  keyboard.held.clear();
  EXPECT_FALSE(model.Nudge());
  // The arrow that raised the event counts even when it is already released.
  EXPECT_TRUE(model.Nudge(SelectionModel::kLeftArrow));
  expectRect(-1, 10, 50, 50);
  // ... but only once when it is also held.
  keyboard.held = {SelectionModel::kLeftArrow};
  EXPECT_TRUE(model.Nudge(SelectionModel::kLeftArrow));
  expectRect(-2, 10, 50, 50);
}

TEST_F(RegionSelectionModel, KeysAreClassified) {
  EXPECT_EQ(SelectionModel::Classify(QString(QChar(27)), false), SelectionModel::Key::Dismiss);
  EXPECT_EQ(SelectionModel::Classify(QString(QChar(27)), true), SelectionModel::Key::Dismiss);
  EXPECT_EQ(SelectionModel::Classify(QString(QChar(13)), false), SelectionModel::Key::Accept);
  EXPECT_EQ(SelectionModel::Classify(QString(QChar(3)), false), SelectionModel::Key::Accept);
  EXPECT_EQ(SelectionModel::Classify(QStringLiteral("a"), true), SelectionModel::Key::Accept);
  EXPECT_EQ(SelectionModel::Classify(QStringLiteral("a"), false), SelectionModel::Key::None);
}

TEST_F(RegionSelectionModel, CutRectIsClippedToThePicture) {
  model.SelectionRect->SetRect(-10, 20, 50, 30);
  const Rect cut = model.CutRect(1000, 700);
  EXPECT_EQ(cut.left, 0);
  EXPECT_EQ(cut.top, 20);
  EXPECT_EQ(cut.width, 40);
  EXPECT_EQ(cut.height, 30);
  // Drawn leftwards: normalised first.
  model.SelectionRect->SetRect(1010, 690, -30, -20);
  const Rect flipped = model.CutRect(1000, 700);
  EXPECT_EQ(flipped.left, 980);
  EXPECT_EQ(flipped.top, 670);
  EXPECT_EQ(flipped.width, 20);
  EXPECT_EQ(flipped.height, 20);
  // Wholly outside, or without width: nothing to cut.
  model.SelectionRect->SetRect(-100, 10, 50, 50);
  EXPECT_TRUE(model.CutRect(1000, 700).isEmpty());
  model.SelectionRect->SetRect(10, 10, 0, 50);
  EXPECT_TRUE(model.CutRect(1000, 700).isEmpty());
}
