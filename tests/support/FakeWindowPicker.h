#pragma once
#include "platform/WindowPicker.h"

// A picker that returns what the test set.
class FakeWindowPicker : public WindowPicker {
public:
  Result PickWindow() override {
    ++picks;
    return result;
  }

  Result result;  // cancelled by default
  int picks = 0;
};
