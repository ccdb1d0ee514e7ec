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
};

// The application object; nullptr before it is made.
App* TheApp();
