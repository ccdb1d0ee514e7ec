/*
 * Every operation does nothing: the level read back is always 0, and windows passed in are
 * dropped.
 */
#include "shell/WindowGroup.h"

WindowGroup::WindowGroup() = default;

WindowGroup::WindowGroup(QWidget*) {}

WindowGroup::~WindowGroup() = default;

int32_t WindowGroup::GetLevel() const { return 0; }

void WindowGroup::SetLevel(int32_t) {}

void WindowGroup::AddWindow(QWidget*) {}

void WindowGroup::Close() {}
