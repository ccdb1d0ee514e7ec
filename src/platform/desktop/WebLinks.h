#pragma once
#include <QString>
#include <functional>

// Opens web addresses in the user's browser.
class WebLinks {
public:
  // Opens only http and https addresses: a link from a theme file must not run a program or open
  // a local file. False when refused or the browser could not be started.
  static bool ShowURL(const QString& url);
  // Tests receive the addresses instead of a browser opening.
  static void SetOpener(std::function<bool(const QString&)> opener);
};
