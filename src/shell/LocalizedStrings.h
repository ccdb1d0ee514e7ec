#pragma once
#include <QString>

// The user-visible texts that can be shown in another language. Each accessor looks up
// "LocalizedStrings." followed by its own name in the texts for the user's language and returns
// the English default when there is none. Nothing is cached: every call looks again.
//
// Per-language texts are files "<language>.txt" (for example "de_DE.txt" or "de.txt") in a
// folder "Languages": first in the user's data folder ($XDG_DATA_HOME/Vellicor/Languages), then
// in the program's resources (Resources/Languages beside the executable, or
// share/vellicor/Languages when installed). One text a line, UTF-8:
//     LocalizedStrings.kMenuFile=Datei
// Lines starting with "#" and blank lines are ignored; in a text, \r is a carriage return,
// \n a line feed, \t a tab and \\ a backslash.
namespace LocalizedStrings {
// The text for key ("LocalizedStrings.kMenuFile") in the user's language, else englishDefault.
QString Lookup(const char* key, const char* englishDefault);

QString kMenuFile();
QString kMenuSaveAs();
QString kMenuPageSetup();
QString kMenuPrint();
QString kMenuQuit();
QString kMenuEdit();
QString kMenuCut();
QString kMenuCopy();
QString kMenuPaste();
QString kMenuUndo();
QString kMenuClear();
QString kMenuPreferences();
QString kMenuWindow();
QString kMenuAbout();
QString kMenuToolsWindow();
QString kMenuImageBrowser();
QString kMenuCloseWindow();
QString kMenuMinimizeWindow();
QString kCaptureScreens();
QString kSaveSelected();
QString kSaveAll();
QString kPreview();
QString kFilesize();
QString kDimensions();
QString kPictureSettings();
QString kCaptureDate();
QString kDate();
QString kCursor();
QString kVisible();
QString kPosition();
QString kWatermark();
QString kText();
QString kTopRight();
QString kTopLeft();
QString kBottomRight();
QString kBottomLeft();
QString kCentered();
QString kCancel();
QString kSave();
QString kOK();
QString kDeleteImages();
QString kDeleteImageHelp();
QString kWarnDelete();
QString kEnterBaseName();
QString kSelectFormat();
QString kChooseFolder();
QString kSettings();
QString kSelectFolder();
QString kSaveMultipleImages();
QString kScale();
QString kSample();
QString kShowAtLaunch();
QString kWelcome();
QString kFirstRun();
QString kQuitWarning();
QString kAskQuit();
QString kShowFolderOnQuit();
QString kQuit();
QString kMemory();
QString kHarddrive();
QString kMovieSettings();
QString kFrameRate();
QString kFollowMouse();
QString kIncludeMouse();
QString kStart();
QString kSelectRegion();
QString kMovieInstructions();
QString kFinishedMovie();
QString kOpenQuicktime();
QString kShowInFinder();
QString kInitializationError();
QString kPickFormat();
QString kCrashReporterHelp();
QString kReportCrash();
QString kInfo();
QString kPrint();
QString kKeys();
QString kPostProcessing();
QString kPictures();
QString kThemes();
QString kAdvanced();
QString kShowMainWindow();
QString kFullscreenScreenshot();
QString kRegionScreenshot();
QString kObjectCapture();
QString kDefaults();
QString kWarnWhenDeleting();
QString kEnableSounds();
QString kRevealOnDockClick();
QString kDimWhenSelectingRegion();
QString kPostProcessAction();
QString kDoNothing();
QString kShowPreviewWindow();
QString kPrintImage();
QString kShowSaveDialog();
QString kAddToImageCache();
QString kCopyToClipboard();
QString kUseWatermark();
QString kShowCursor();
QString kFadeDelay();
QString kSeconds();
// The fade delay read-out's unit for a count of 1.
QString kSecond();
QString kImageCacheLocation();
QString kChoose();
QString kMovieCacheLocation();
QString kShowDockIcon();
QString kPreferences();
// When no file manager or default program answers a Reveal or Show.
QString kNoFileManager();
// When no default program opens a movie.
QString kNoMoviePlayer();
}  // namespace LocalizedStrings
