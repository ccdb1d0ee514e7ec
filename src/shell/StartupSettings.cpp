#include "shell/StartupSettings.h"

#include "platform/desktop/Processes.h"
#include "platform/desktop/StoredFile.h"
#include "platform/ValueText.h"
#include "shell/RunTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace StartupSettings {
namespace {
QString folderOverride;

// The settings file is a few lines; anything larger is not ours.
constexpr qint64 kMaxFileBytes = 64 * 1024;
}  // namespace

QString ProgramFolder() {
  QString folder = folderOverride;
  if (folder.isEmpty()) {
    folder = QCoreApplication::applicationDirPath();
    // Installed under a prefix, the executable lies in bin and its own files in share/vellicor.
    const QString installed = folder + QStringLiteral("/../share/vellicor");
    if (!folder.isEmpty() && !QFileInfo(folder + QStringLiteral("/Resources")).isDir() && QFileInfo(installed).isDir())
      folder = installed;
  }
  return folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

void SetProgramFolder(const QString& folder) { folderOverride = folder; }

bool TrayIconWanted() {
  const QString folder = ProgramFolder();
  if (folder.isEmpty()) return true;
  // Read at every start: a FIFO or device in its place must not hold start-up.
  QByteArray content;
  if (StoredFile::Read(QDir(folder).filePath(QLatin1String(kFileName)), kMaxFileBytes, content) != StoredFile::Status::Ok)
    return true;
  for (const QByteArray& raw : content.split('\n')) {
    const QByteArray line = raw.trimmed();
    const int equals = line.indexOf('=');
    if (line.startsWith('#') || equals < 0) continue;
    if (line.left(equals).trimmed().compare("TrayIcon", Qt::CaseInsensitive) == 0)
      return ValueText::ToBool(line.mid(equals + 1).trimmed());
  }
  return true;
}

bool PutVariantInPlace(bool trayIcon) {
  const QString folder = ProgramFolder();
  const QString source =
      QDir(folder).filePath(QStringLiteral("Resources/") + QLatin1String(trayIcon ? kTrayVariant : kNoTrayVariant));
  QFile in(source);
  if (folder.isEmpty() || !QFileInfo(folder).isDir() || !QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly)) {
    RunTools::DebugWrite(QStringLiteral("Error locating Startup.conf or its prepared variant"));
    return false;
  }
  const QByteArray content = in.read(kMaxFileBytes);
  // Written beside the old file and renamed over it: the old one stays until the new one is whole.
  QSaveFile out(QDir(folder).filePath(QLatin1String(kFileName)));
  if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit()) {
    RunTools::DebugWrite(QStringLiteral("Error writing Startup.conf: ") + out.errorString());
    return false;
  }
  return true;
}

void MarkProgramChanged() {
  const QString folder = ProgramFolder();
  if (!folder.isEmpty()) Processes::Run(QStringLiteral("touch"), {folder});
}
}  // namespace StartupSettings
