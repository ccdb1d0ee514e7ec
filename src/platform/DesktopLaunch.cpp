/*
 * Opens files and folders through the desktop, sending each request to the installed test opener
 * when one is set, else to the desktop's handlers.
 */
#include "platform/DesktopLaunch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>

namespace {
DesktopLaunch::Opener opener;
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
}  // namespace

bool DesktopLaunch::Launch(const QString& path) {
  const QUrl url = QUrl::fromLocalFile(path);
  if (opener) return opener(QStringLiteral("open"), url);
  return QDesktopServices::openUrl(url);
}

bool DesktopLaunch::ShowFolder(const QString& folder) {
  const QUrl url = QUrl::fromLocalFile(folder);
  if (opener) return opener(QStringLiteral("ShowFolders"), url);
  QDBusConnection bus = QDBusConnection::sessionBus();
  // The file manager service is used only when the session bus has it registered; otherwise the
  // folder goes to the default handler.
  if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService).value()) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       kService, QStringLiteral("ShowFolders"));
    call << QStringList{url.toString()} << QString();
    // Blocks up to five seconds; an error reply or timeout falls through to opening the folder
    // directly.
    if (bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage) return true;
  }
  return QDesktopServices::openUrl(url);
}

void DesktopLaunch::SetOpener(Opener o) { opener = std::move(o); }
