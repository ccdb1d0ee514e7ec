#pragma once
#include <QObject>
#include <QString>

class keymonitor;

// The application object: start-up, quit and the services every subsystem uses.
// One instance, made by main() after the QApplication; App() returns it.
class App : public QObject {
  Q_OBJECT
public:
  App();
  ~App() override;

  // Events.
  void Open();
  void Close();
  void Activate();
  void Deactivate();
  void EnableMenuItems();
  bool HandleAppleEvent(const QString& eventClass, const QString& eventID);

  // Ends the program through Close. Every running event loop ends at once (a message or dialog
  // returns as cancelled); Close itself runs only outside them: inside Open after the current
  // step, else once the outermost loop has returned (main), or at once when no loop runs.
  void Quit();
  // Quit for a failure the program cannot run past (a start-up step that cannot be done): the
  // process then ends with kFailureStatus, so whoever started it sees that it failed.
  void QuitFailing();
  // Says on standard error what could not be done, where and why: the message window of a failed
  // start only says that it failed. One line, after "vellicor: ".
  static void TellWhy(const QString& text);
  static constexpr int kFailureStatus = 1;
  // What the process ends with: kFailureStatus after QuitFailing, else 0.
  int ExitStatus() const { return exitStatus_; }
  // The user's Quit: an unsaved recording is asked about first, and Cancel keeps the program.
  void QuitAsked();
  bool HasQuit() const { return closed_; }
  // True from the moment a quit was asked for, while the loops it ends are still returning.
  bool QuitRequested() const { return quitRequested_ || closed_; }
  bool IsOpening() const { return opening_; }

  // The Close Window command: nothing during a region selection, else closes the front window.
  bool WindowCloseWindow_Action();

  void Launch_Globals();
  void Launch_Timer();
  // The folder "Vellicor" in the user's application-data folder, created when missing.
  static QString SupportFolder();
  static void BringToFront();
  // Build settings: the short version text and the build number.
  static QString ShortVersion();
  static int NonReleaseVersion();

  bool AppIsFront = false;
  keymonitor* mytimer = nullptr;

private:
  bool quitRequested_ = false;
  bool opening_ = false;
  bool closed_ = false;
  int exitStatus_ = 0;
};

// The application object; nullptr before it is made.
App* TheApp();
