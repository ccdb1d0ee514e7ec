#include "platform/desktop/FileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace {
QString busAddress;
std::function<bool(const QUrl&)> opener;

constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kPath = "/org/freedesktop/FileManager1";
// A file manager started by the call may take a moment; never long enough to look hung.
constexpr int kCallTimeoutMs = 5000;

bool open(const QUrl& url) { return opener ? opener(url) : QDesktopServices::openUrl(url); }

QDBusConnection bus() {
  if (busAddress.isEmpty()) return QDBusConnection::sessionBus();
  return QDBusConnection::connectToBus(busAddress, QStringLiteral("vellicor-filemanager"));
}

// The FileManager1 call ("ShowItems" selects files, "ShowFolders" opens folders); false when no
// file manager on the bus answers it.
bool callFileManager(const char* method, const QUrl& url) {
  QDBusConnection connection = bus();
  if (!connection.isConnected() || !connection.interface()) return false;
  const QString service = QLatin1String(kService);
  // Asking first spares a long wait for a service nobody provides.
  const bool running = connection.interface()->isServiceRegistered(service);
  const QStringList activatable = connection.interface()->activatableServiceNames();
  if (!running && !activatable.contains(service)) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(service, QLatin1String(kPath), service, QLatin1String(method));
  // FileManager1 takes URIs, so blanks and other characters travel percent-encoded.
  call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
  const QDBusMessage reply = connection.call(call, QDBus::Block, kCallTimeoutMs);
  return reply.type() == QDBusMessage::ReplyMessage;
}
}  // namespace

bool FileManager::ShowItem(const QString& path) {
  const QFileInfo file(path);
  if (callFileManager("ShowItems", QUrl::fromLocalFile(file.absoluteFilePath()))) return true;
  return open(QUrl::fromLocalFile(file.absolutePath()));
}

bool FileManager::ShowFolder(const QString& folder) {
  if (folder.isEmpty()) return false;
  const QUrl url = QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath());
  return callFileManager("ShowFolders", url) || open(url);
}

bool FileManager::OpenFile(const QString& path) { return open(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())); }

void FileManager::SetBusAddress(const QString& address) {
  if (!busAddress.isEmpty()) QDBusConnection::disconnectFromBus(QStringLiteral("vellicor-filemanager"));
  busAddress = address;
}

void FileManager::SetOpener(std::function<bool(const QUrl&)> o) { opener = std::move(o); }
