#pragma once
#include <QString>
#include <functional>

// The modal file dialogs. Tests answer them through handlers instead of showing them.
class FileDialogs {
public:
  // The save-file dialog for a Qt name filter and a default file name: the chosen path, or
  // empty when cancelled.
  static QString GetSaveFolderItem(const QString& nameFilter, const QString& defaultName);
  // The folder chooser: the chosen folder, or empty when cancelled.
  static QString SelectFolder(const QString& prompt);

  // Handlers get the default name (save) or the prompt (folder) and return the answer.
  using Handler = std::function<QString(const QString&)>;
  static void SetSaveHandler(Handler handler);
  static void SetFolderHandler(Handler handler);
};
