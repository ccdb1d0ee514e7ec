#include "shell/StartupSettings.h"

#include "platform/desktop/Processes.h"
#include "platform/desktop/StoredFile.h"
#include "platform/desktop/UserFolders.h"
#include "platform/StandardError.h"
#include "platform/ValueText.h"
#include "shell/Logger.h"
#include "shell/RunTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace StartupSettings {
namespace {
QString folderOverride;

// The settings file is a few lines; anything larger is not ours.
constexpr qint64 kMaxFileBytes = 64 * 1024;

// Written beside the old file and renamed over it: the old one stays until the new one is whole,
// and a link at the name is replaced, never written through.
bool writeWhole(const QString& path, const QByteArray& content, QString& error) {
  return StoredFile::Replace(path, content, &error);
}

// Said where a user who edited the file looks: on standard error, and in the log of a run that
// keeps one.
void tellNotTaken(const QString& path, const QString& what) {
  const QString line = path + QStringLiteral(": ") + what;
  RunTools::DebugWrite(QStringLiteral("vellicor: ") + line);
  StandardError::Tell(line);
}

// The content of the copy at path; false when nothing stands there, or what does cannot be read,
// which is told: the user who wrote it would otherwise see the icon and never learn why.
bool readCopy(const QString& path, QByteArray& content) {
  if (path.isEmpty()) return false;
  QString why;
  const StoredFile::Status status = StoredFile::Read(path, kMaxFileBytes, content, &why);
  if (status == StoredFile::Status::Ok) return true;
  const QFileInfo info(path);
  if (status == StoredFile::Status::Missing && !info.isSymLink()) return false;
  if (info.isSymLink() && !info.exists())
    why = QStringLiteral("a link to \"%1\", which does not exist").arg(info.symLinkTarget());
  else if (info.isDir())
    why = QStringLiteral("a folder");
  tellNotTaken(path, QStringLiteral("the file cannot be read (%1) and is left out").arg(why));
  return false;
}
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

QString UserCopy() {
  const QString folder = UserFolders::Preferences();
  return folder.isEmpty() ? QString() : folder + QStringLiteral("/") + QLatin1String(kUserFileName);
}

bool TrayIconWanted() {
  // The user's copy, kept when the program folder could not be written, comes first.
  const QString folder = ProgramFolder();
  // Writes cut off by the end of an earlier run left their new files beside both copies. The
  // program folder may not be the user's to write: what cannot be removed there stays, unsaid.
  if (!folder.isEmpty()) StoredFile::RemoveReplaceLeftovers(folder, {QLatin1String(kFileName)});
  if (!UserFolders::Preferences().isEmpty())
    StoredFile::RemoveReplaceLeftovers(UserFolders::Preferences(), {QLatin1String(kUserFileName)});
  const QString places[] = {UserCopy(), folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(kFileName))};
  QByteArray content;
  QString readFrom;
  for (const QString& place : places) {
    if (readCopy(place, content)) {
      readFrom = place;
      break;
    }
  }
  if (readFrom.isEmpty()) return true;
  // An editor may have saved it as UTF-8 with a byte-order mark; the mark is no part of the first line.
  if (content.startsWith("\xEF\xBB\xBF")) content.remove(0, 3);
  bool wanted = true;
  QByteArray taken;
  for (const QByteArray& raw : content.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const int equals = line.indexOf('=');
    if (equals < 0 || line.left(equals).trimmed().compare("TrayIcon", Qt::CaseInsensitive) != 0) {
      tellNotTaken(readFrom, QStringLiteral("the line \"%1\" is not understood and is left out")
                                 .arg(QString::fromUtf8(line)));
      continue;
    }
    if (!taken.isEmpty()) {
      tellNotTaken(readFrom, QStringLiteral("the line \"%1\" is left out: the first TrayIcon line, \"%2\", is taken")
                                 .arg(QString::fromUtf8(line), QString::fromUtf8(taken)));
      continue;
    }
    taken = line;
    const QByteArray value = line.mid(equals + 1).trimmed();
    bool number = false;
    value.toDouble(&number);
    if (number || value.compare("true", Qt::CaseInsensitive) == 0 || value.compare("false", Qt::CaseInsensitive) == 0) {
      wanted = ValueText::ToBool(value);
      continue;
    }
    // Read as the missing line is: the icon is the one way to the program besides its hot keys.
    tellNotTaken(readFrom, QStringLiteral("the TrayIcon value \"%1\" is not understood (True or False); the "
                                          "tray icon shows")
                               .arg(QString::fromUtf8(value)));
  }
  return wanted;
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
  QString error;
  if (writeWhole(QDir(folder).filePath(QLatin1String(kFileName)), content, error)) {
    // The program folder holds the choice now; a user copy left from before would override it.
    const QString user = UserCopy();
    if (!user.isEmpty() && QFileInfo::exists(user) && !QFile::remove(user))
      RunTools::DebugWrite(QStringLiteral("Error removing the user's copy of Startup.conf: ") + user);
    return true;
  }
  // Installed system-wide the program folder is not the user's to write: the choice is kept in
  // the user's settings folder instead, which is read first at start.
  const QString user = UserCopy();
  QString userError;
  if (!user.isEmpty() && UserFolders::MakeFolder(UserFolders::Preferences()) && writeWhole(user, content, userError)) {
    RunTools::DebugWrite(QStringLiteral("Startup.conf kept in ") + user +
                         QStringLiteral(", the program folder cannot be written: ") + error);
    return true;
  }
  RunTools::DebugWrite(QStringLiteral("Error writing Startup.conf: ") + error);
  return false;
}

void MarkProgramChanged() {
  const QString folder = ProgramFolder();
  if (!folder.isEmpty()) Processes::Run(QStringLiteral("touch"), {folder});
}
}  // namespace StartupSettings
