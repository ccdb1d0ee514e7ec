#pragma once
#include "support/ProgramSession.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

// The real program's movie windows driven as a user drives them, through XTest: where their
// buttons are, and the steps from F8 to a recording and from the save dialog to a movie on disk.
namespace MovieRunSteps {
// Each window's content sits at its bottom, under its menu bar, this high.
constexpr int kSetupHeight = 167;
constexpr int kResultHeight = 270;
// The set-up window's buttons, in its content's coordinates.
constexpr QPoint kSelectRegion(308 + 55, 127 + 10);
constexpr QPoint kStart(430 + 27, 127 + 10);
// The disk mode, "Harddrive": frames go to "Movie Cache".
constexpr QPoint kHarddrive(38 + 10, 76 + 10);
// The result window's buttons, in its content's coordinates.
constexpr QPoint kSave(249 + 34, 232 + 10);
constexpr QPoint kDelete(163 + 34, 232 + 10);

// The desktop point of p in window's content, contentHeight high.
QPoint inContent(const QRect& window, int contentHeight, QPoint p);
void click(ProgramSession& s, const QRect& window, int contentHeight, QPoint p);

// Types a path of lower-case letters, digits and / - . into the focused field.
void typePath(XTestDriver& input, const QString& text);

// Whether opening the set-up window also waits for the tools window to go.
enum class ToolsWindow { AwaitGone, NotAwaited };
// From F8 to the set-up window through the tools window's movie area: its rectangle once it
// holds the keyboard, or an empty one.
QRect openMovieSetup(ProgramSession& s, ToolsWindow tools = ToolsWindow::AwaitGone);

// Chooses the disk mode in the set-up window and presses Start.
void pressStartOnDisk(ProgramSession& s, const QRect& setup);

// Where the recording keeps its frames: InMemory leaves the set-up window's mode as it opens.
enum class FrameStore { InMemory, OnDisk };
// Starts the program and a recording of the stored region; success once its frame store is made.
::testing::AssertionResult startRecording(ProgramSession& s, FrameStore store,
                                          ToolsWindow tools = ToolsWindow::AwaitGone);

// Once the save dialog is up and holds the keyboard: its name replaced by path, and Return.
::testing::AssertionResult typeSavePath(ProgramSession& s, const QString& path);

// What answering the save dialog waits for after the dialog closed: nothing more, the file at
// path, or the log's line that the writing ended and then the file.
enum class SaveEnd { DialogClosed, FileWritten, WritingLoggedAndFileWritten };
// Answers the open save dialog with path.
::testing::AssertionResult answerSaveDialog(ProgramSession& s, const QString& path, SaveEnd end);

// The movie's video stream as ffprobe reads it: "video,<width>,<height>", or empty.
QString videoStream(const QString& path);
// The video packets in the movie as ffprobe counts them, one for every frame written; -1 when
// it could not tell.
int videoPackets(const QString& path);
}  // namespace MovieRunSteps
