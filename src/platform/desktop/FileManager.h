#pragma once
#include <QString>
#include <QUrl>
#include <functional>

// The desktop's file manager and default programs.
class FileManager {
public:
  // Shows the file selected in its folder through the freedesktop FileManager1 ShowItems call on
  // the session bus; without such a service, opens the folder with the desktop's default program.
  static bool ShowItem(const QString& path);
  // Opens the folder in the file manager through the FileManager1 ShowFolders call; without that
  // service, with the desktop's default program for folders. False when neither could.
  static bool ShowFolder(const QString& folder);
  // Opens the file with the desktop's default program for it.
  static bool OpenFile(const QString& path);

  // Tests: the bus to call instead of the session bus (empty for the session bus again).
  static void SetBusAddress(const QString& address);
  // Tests receive the addresses the desktop would open instead of a program starting.
  static void SetOpener(std::function<bool(const QUrl&)> opener);
};
