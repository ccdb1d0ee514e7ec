#pragma once
#include <QString>

// The user's special folders, following the XDG base directory rules.
class UserFolders {
public:
  // $XDG_DATA_HOME, else ~/.local/share: where the support folder lives.
  static QString ApplicationData();
  // $XDG_CONFIG_HOME, else ~/.config: where the preferences file lives.
  static QString Preferences();
  // $XDG_CACHE_HOME, else ~/.cache: where the desktop's shared thumbnails live.
  static QString Cache();
  static QString Temporary();
};
