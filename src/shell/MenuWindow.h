#pragma once
#include <QString>

// A window that enables menu items and handles menu commands while it is the front window.
class MenuWindow {
public:
  virtual ~MenuWindow() = default;
  // Enables the items this window serves; called after every item got its default state.
  virtual void EnableMenuItems() {}
  // Handles the command of the item with this name; true when the command is consumed.
  virtual bool MenuHandler(const QString& itemName) { return false; }
};
