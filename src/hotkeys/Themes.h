#pragma once
#include "hotkeys/ThemeData.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

// The installed themes and the current one, whose picture and mask the tools window shows.
namespace Themes {
using ThemePtr = std::shared_ptr<ThemeData>;

// Every theme found or imported, in the order added; no two share a name.
const QList<ThemePtr>& ThemeList();
// The theme in use; null until LoadThemes has chosen one, never null after it succeeded.
ThemePtr CurrentTheme();
// The current theme's picture, and its grey mask (null when the theme has none).
QImage ThemeImage();
QImage ThemeMask();

// Builds the list from the program's, the user's and the program folder's "Themes" folders and
// makes current the theme the preference "theme" names, else "Ice", else the first. Without any
// theme the program cannot run: it says so and quits.
void LoadThemes();
void SetCurrentTheme(const ThemePtr& theme);
// Makes the first theme of that name current; false, and nothing changes, when none has it.
bool SetThemeByName(const QString& name);
// Appends the theme unless one of the same name is listed; true when it was added.
bool AddTheme(const ThemePtr& theme);
// Imports every valid theme folder in or under a dropped folder: each is copied into the
// user's "Themes" folder, under a new name when its own is taken, and added to the list.
void FindAndAddThemes(const QString& folder);
// Copies a file or folder into destinationFolder under the given name. Never replaces
// anything, never follows symbolic links, skips special files and stops at a fixed depth.
// False when anything could not be copied.
bool DeepCopy(const QString& source, const QString& destinationFolder, const QString& name);

// "Themes" in the support folder, created when missing; empty when it cannot be had.
QString AppSupportThemeFolder();
// The themes that come with the program: "Resources/Themes" beside the executable, else
// "../share/vellicor/Themes" from it; empty when neither exists.
QString BundleThemesFolder();
// Points BundleThemesFolder elsewhere; an empty path restores the real place. For tests.
void SetBundleThemesFolder(const QString& folder);
}  // namespace Themes
