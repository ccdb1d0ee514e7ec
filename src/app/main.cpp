#include "platform/desktop/QuitSignals.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/dialogs/VisibleFocus.h"
#include "platform/desktop/Descriptor.h"
#include "platform/StandardError.h"
#include "platform/ToolkitMessages.h"
#include "platform/x11/X11Connection.h"
#include "shell/App.h"
#include "shell/MenuBar1.h"
#include "shell/ProjectPictures.h"
#include "shell/FileTypes.h"
#include "shell/Logger.h"
#include "shell/StartupSettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
  // The toolkit's warnings are debug lines: in the log of a run that keeps one, never on standard error.
  ToolkitMessages::Install([](const QString& text) { Logger::WriteDebugMessage(text); });
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    StandardError::Tell(QStringLiteral("no X display is set (DISPLAY is empty); it needs an X11 desktop."));
    return 1;
  }
  {
    // The toolkit would end with an abort and advice to reinstall; the user is told which display
    // and why instead.
    const X11Connection probe;
    if (!probe.ok()) {
      const QByteArray display = qgetenv("DISPLAY");
      const QString why = probe.OpenError() != 0 ? Descriptor::ErrorText(probe.OpenError())
                                                 : QStringLiteral("refused, or not the name of a display");
      StandardError::Tell(QStringLiteral("cannot connect to the X display \"%1\" (%2); it needs a running X11 desktop.")
                              .arg(QString::fromLocal8Bit(display), why));
      return 1;
    }
  }
  // Global key state and screen grabs exist only on X11, also under XWayland.
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vellicor"));
  QApplication::setApplicationVersion(QStringLiteral(VELLICOR_VERSION));
  // The program has no window most of the time; closing the last one must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  VisibleFocus::Install();

  // Two instances would fight over the crash marker: a second launch is a reopen request.
  SingleInstance single(App::SupportFolder());
  switch (single.Claim()) {
    case SingleInstance::Outcome::Running: break;
    // Nothing can run on a support folder that cannot be made: start-up stops at its check, which
    // says why.
    case SingleInstance::Outcome::NoFolder: break;
    case SingleInstance::Outcome::HandedOver: return 0;
    case SingleInstance::Outcome::Unreachable:
      // Running beside it would clear its recording and crash marker: start nothing. A launch from
      // the desktop's menu has no terminal, so the user is told in a window too.
      StandardError::Tell(single.Refusal());
      MessageBoxes::Show(single.Refusal());
      return 1;
  }

  FileTypes::_Initialize();
  App app;
  QuitSignals quitSignals;
  QObject::connect(&quitSignals, &QuitSignals::QuitRequested, &app, [&app](int) { app.Quit(); });
  QObject::connect(&single, &SingleInstance::ReopenRequested, &app,
                   [&app](const QString& cls, const QString& id) { app.HandleAppleEvent(cls, id); });
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &app, [&app](Qt::ApplicationState s) {
    if (s == Qt::ApplicationActive) app.Activate();
    else app.Deactivate();
  });
  // The end of the desktop session quits like the Quit command.
  QObject::connect(&qapp, &QCoreApplication::aboutToQuit, &app, [&app] { app.Quit(); });

  // The tray icon stands in for the Dock icon: its menu holds the menus, a click reopens. The
  // start-up settings may switch it off.
  if (const QImage* cover = ProjectPictures::vellicor_cover()) QApplication::setWindowIcon(QPixmap::fromImage(*cover));
  if (StartupSettings::TrayIconWanted()) MenuBar1()->ShowTrayIcon();
  if (QSystemTrayIcon* tray = MenuBar1()->Tray()) {
    QObject::connect(tray, &QSystemTrayIcon::activated, &app, [&app](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::Trigger) app.HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp"));
    });
  }

  app.Open();
  if (app.HasQuit()) return app.ExitStatus();
  const int status = QApplication::exec();
  // Every loop has returned: nothing runs that could still use what Close tears down.
  app.Close();
  return app.ExitStatus() != 0 ? app.ExitStatus() : status;
}
