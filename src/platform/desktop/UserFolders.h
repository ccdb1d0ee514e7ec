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
  // Makes folder and whichever of its parents are missing, as the XDG rules ask of a program that
  // writes there: private to the user (0700). Folders already there are left as they are. True
  // when folder is a folder afterwards; else, when failure is given, it says which step could not
  // be made and why.
  struct Failure {
    QString step;   // the first missing folder on the way that could not be made
    int error = 0;  // the errno of its mkdir
  };
  static bool MakeFolder(const QString& folder, Failure* failure = nullptr);
};
