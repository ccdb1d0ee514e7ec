#include "capture/SelectionModel.h"

#include "platform/Clock.h"
#include "platform/Keyboard.h"

#include <QChar>

SelectionModel::SelectionModel() : SelectionRect(std::make_shared<Rect>()) {}

void SelectionModel::Init(int32_t w, int32_t h) {
  windowWidth = w;
  windowHeight = h;
  SelectionRect = std::make_shared<Rect>();
  ResizingPoint = -1;
  dragging = false;
}

SelectionModel::Press SelectionModel::MouseDown(int32_t x, int32_t y, int64_t pressTicks) {
  const int64_t now = pressTicks >= 0 ? pressTicks : Clock::Current().Ticks();
  if (double(now) < lastClick + kDoublePressTicks) return Press::Accept;
  lastClick = double(now);
  // The press point itself is the anchor, so a drag from A to B selects exactly A..B.
  LastX = x;
  LastY = y;
  dragging = false;
  ResizingPoint = SelectionRect->GetSelPointIndex(x, y);
  if (ResizingPoint == -1) {
    if (isSelectedPoint(x, y)) {
      dragging = true;
    } else {
      // A new selection whose bottom-right corner follows the mouse.
      ResizingPoint = 2;
      SelectionRect->SetRect(x, y, 0, 0);
    }
  }
  return Press::Taken;
}

void SelectionModel::MouseDrag(int32_t x, int32_t y, std::optional<bool> shiftHeld) {
  Rect& r = *SelectionRect;
  const int32_t dx = x - LastX;
  const int32_t dy = y - LastY;
  if (dragging) {
    r.Move(dx, dy);
  } else {
    switch (ResizingPoint) {
      case 0:  // top-left: right and bottom stay
        r.Resize(-dx, -dy);
        r.Move(dx, dy);
        break;
      case 1:  // top-right: left and bottom stay
        r.Resize(dx, -dy);
        r.Move(0, dy);
        break;
      case 3:  // bottom-left: right and top stay
        r.Resize(-dx, dy);
        r.Move(dx, 0);
        break;
      default:  // bottom-right: left and top stay
        r.Resize(dx, dy);
        break;
    }
  }
  // Raw values, so a selection drawn leftwards of its anchor also grows upwards.
  if (shiftHeld.value_or(Keyboard::Current().AsyncShiftKey())) r.height = r.width;
  // Keep it on the window by moving it, each test on the result of the one before; a selection
  // larger than the window ends on the right or bottom edge.
  if (r.AbsLeft() < 0) r.Move(-r.AbsLeft(), 0);
  if (windowWidth < r.AbsRight()) r.Move(windowWidth - r.AbsRight(), 0);
  if (r.AbsTop() < 0) r.Move(0, -r.AbsTop());
  if (windowHeight < r.AbsBottom()) r.Move(0, windowHeight - r.AbsBottom());
  LastX = x;
  LastY = y;
}

void SelectionModel::MouseUp() { dragging = false; }

SelectionModel::Key SelectionModel::Classify(const QString& key, bool invokeKeyHeld) {
  if (key == QString(QChar(27))) return Key::Dismiss;
  if (key == QString(QChar(13)) || key == QString(QChar(3)) || invokeKeyHeld) return Key::Accept;
  return Key::None;
}

bool SelectionModel::Nudge(int macCodeOfEvent) {
  Keyboard& keyboard = Keyboard::Current();
  auto held = [&](int code) { return code == macCodeOfEvent || keyboard.AsyncKeyDown(code); };
  bool moved = false;
  if (held(kLeftArrow)) SelectionRect->Move(-1, 0), moved = true;
  if (held(kRightArrow)) SelectionRect->Move(1, 0), moved = true;
  if (held(kDownArrow)) SelectionRect->Move(0, 1), moved = true;
  if (held(kUpArrow)) SelectionRect->Move(0, -1), moved = true;
  return moved;
}

bool SelectionModel::isSelectedPoint(int32_t x, int32_t y) const { return SelectionRect->ContainsPoint(x, y); }

Rect SelectionModel::CutRect(int32_t pictureWidth, int32_t pictureHeight) const {
  const Rect& r = *SelectionRect;
  const int64_t left = qMax<int64_t>(r.AbsLeft(), 0);
  const int64_t top = qMax<int64_t>(r.AbsTop(), 0);
  const int64_t right = qMin<int64_t>(int64_t(r.AbsLeft()) + r.AbsWidth(), pictureWidth);
  const int64_t bottom = qMin<int64_t>(int64_t(r.AbsTop()) + r.AbsHeight(), pictureHeight);
  if (right <= left || bottom <= top) return Rect();
  return Rect(int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top));
}
