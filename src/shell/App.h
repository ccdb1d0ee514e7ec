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

  // Ends the program through Close. Inside Open it ends start-up after the current step, and a
  // message that step waits on closes at once.
  void Quit();
  // The user's Quit: an unsaved recording is asked about first, and Cancel keeps the program.
  void QuitAsked();
  bool HasQuit() const { return closed_; }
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
