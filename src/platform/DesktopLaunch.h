#pragma once
#include <QString>
#include <QUrl>
#include <functional>

// Hands files and folders to the desktop: the default program of a file, the file manager for a
// folder. Never through a shell.
class DesktopLaunch {
public:
  // Opens the file or folder with the program the desktop assigns to it.
  static bool Launch(const QString& path);
  // Opens the folder in the file manager through the freedesktop FileManager1 ShowFolders call;
  // without that service, with the desktop's default program for folders.
  static bool ShowFolder(const QString& folder);
  // Tests receive the call ("ShowFolders" or "open") and the address instead of a program starting.
  using Opener = std::function<bool(const QString& how, const QUrl& url)>;
  static void SetOpener(Opener opener);
};
