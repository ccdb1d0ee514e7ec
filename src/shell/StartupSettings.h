#pragma once
#include <QString>

// The small settings file read at start, before anything is shown: whether the tray icon shows.
// It lies in the program's folder (ProgramFolder); the folder "Resources" beside it holds two
// prepared variants, one with the icon and one without, and switching copies one over it. Like
// any change to the program's own files it takes effect at the next start. When the program
// folder cannot be written (installed system-wide), the choice is kept in the user's settings
// folder beside the preferences file instead, and that copy is read first.
namespace StartupSettings {
constexpr const char* kFileName = "Startup.conf";
constexpr const char* kUserFileName = "Vellicor Startup.conf";
constexpr const char* kTrayVariant = "Startup_Tray.conf";
constexpr const char* kNoTrayVariant = "Startup_NoTray.conf";

// The executable's folder, or share/vellicor beside its bin folder when installed (no Resources
// beside the executable), slash-separated, without a trailing separator.
QString ProgramFolder();
// Points ProgramFolder elsewhere; an empty path restores the real place. For tests.
void SetProgramFolder(const QString& folder);
// The user's copy of the file: kUserFileName in UserFolders::Preferences().
QString UserCopy();
// The first line "TrayIcon=<truth value>" of the user's copy when there is one, else of the file in
// the program folder; true when the file or the line is missing. The value is True or False in any
// case, or a number (0 is False); any other value counts as True. Whatever is not taken is named
// with the file on standard error: such a value, any other line, a later TrayIcon line, and a copy
// that stands at its name but cannot be read (and is passed over for the next). A byte-order mark
// before the first line is no part of it. Read at start, it first removes the new files that
// writes of either copy cut off by the end of an earlier run left beside them.
bool TrayIconWanted();
// Puts a copy of the matching variant in place of the file. When the folders or the variant
// cannot be found, logs "Error locating Startup.conf or its prepared variant" and leaves the file
// as it is; the file is replaced in one step, so it is never left missing or half written. Put in
// the program folder, it removes the user's copy; when the program folder cannot be written, it
// becomes the user's copy. When neither can be written, logs "Error writing Startup.conf: <why>".
bool PutVariantInPlace(bool trayIcon);
// Updates the program folder's modification time with the system's touch, the path given as one
// argument (no shell), and waits for it. Its result is not looked at.
void MarkProgramChanged();
}  // namespace StartupSettings
