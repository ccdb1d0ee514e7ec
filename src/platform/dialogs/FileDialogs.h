#pragma once
#include <QString>
#include <functional>

class QWidget;

// The modal file dialogs. Tests answer them through handlers instead of showing them.
// Each dialog belongs to the window whose command opens it (over, any widget of it): transient for
// it, opened over it. Without a window it opens on the main screen, wherever the pointer rests.
class FileDialogs {
public:
  // The save-file dialog for a Qt name filter and a default file name: the chosen path, or
  // empty when cancelled.
  static QString GetSaveFolderItem(const QString& nameFilter, const QString& defaultName, QWidget* over = nullptr);
  // The folder chooser: the chosen folder, or empty when cancelled.
  static QString SelectFolder(const QString& prompt, QWidget* over = nullptr);

  // The toolkit's save dialog itself, starting at startPath (a folder and a proposed name), with
  // these filters; chosenFilter, when given, names the filter shown first and gets the one chosen.
  // The dialog asks before replacing a file. The chosen path, or empty when cancelled.
  enum class Kind { Desktop, Own };  // the desktop's dialog when it has one, or always Qt's own
  static QString AskSaveName(QWidget* over, const QString& startPath, const QString& filters,
                             QString* chosenFilter = nullptr, Kind kind = Kind::Desktop);
  // The toolkit's folder dialog, starting at startFolder: the chosen folder, or empty.
  static QString AskFolder(QWidget* over, const QString& prompt, const QString& startFolder);

  // Handlers get the default name (save) or the prompt (folder) and return the answer.
  using Handler = std::function<QString(const QString&)>;
  static void SetSaveHandler(Handler handler);
  static void SetFolderHandler(Handler handler);
};
