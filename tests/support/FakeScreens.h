/*
 * Hands back whatever screen rectangles and origin the test stores, so the layout stays fixed.
 */
#pragma once
#include "platform/Screens.h"

// Screens with made-up geometries.
class FakeScreens : public Screens {
public:
  explicit FakeScreens(QList<QRect> list = {}) : screens(std::move(list)) {}
  QList<QRect> List() override { return screens; }
  QPoint Origin() override { return origin; }
  QList<QRect> screens;
  QPoint origin;
};
