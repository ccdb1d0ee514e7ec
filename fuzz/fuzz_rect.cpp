// Rect.Deserialize takes whatever is stored under "lastselrect" or "movieregion".
#include "shell/Rect.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  Rect r(1, 2, 3, 4);
  r.Deserialize(input);
  if (input.size() == 8) {
    if (r.Serialize() != input) abort();
  } else if (!r.isEmpty() || r.left != 0 || r.top != 0) {
    abort();
  }
  // The accessors on whatever came back, with a point taken from the rectangle itself.
  volatile int32_t sink = r.AbsLeft() + r.AbsTop() + r.AbsRight() + r.AbsBottom() + r.AbsWidth() + r.AbsHeight();
  sink = sink + r.GetSelPointIndex(r.left, r.bottom()) + r.ContainsPoint(r.right(), r.top);
  for (int i = -1; i <= 4; ++i) sink = sink + r.GetPointX(i) + r.GetPointY(i);
  if (r.MacRect().size() != 8) abort();
  (void)sink;
  return 0;
}
