#pragma once
#include <QString>
#include <functional>

// Shows folders in the user's file manager.
class FileManager {
public:
  // Opens the folder in the desktop's file manager; false when it could not be started.
  static bool ShowFolder(const QString& folder);
  // Tests receive the folders instead of a file manager opening.
  static void SetOpener(std::function<bool(const QString&)> opener);
};
