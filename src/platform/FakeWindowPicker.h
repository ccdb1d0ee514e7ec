#pragma once
#include "platform/Clipboard.h"
#include "platform/WindowPicker.h"

// A picker that returns what the test set, putting a picked picture on the clipboard as the
// real one does.
class FakeWindowPicker : public WindowPicker {
public:
  Result PickWindow() override {
    ++picks;
    if (result.picked) Clipboard::SetImage(result.picture);
    return result;
  }

  Result result;  // cancelled by default
  int picks = 0;
};
