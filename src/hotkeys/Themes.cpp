#include "hotkeys/Themes.h"

#include "platform/desktop/Descriptor.h"
#include "platform/desktop/FreeFileName.h"
#include "platform/dialogs/MessageBoxes.h"
#include "shell/App.h"
#include "shell/LocalizedStrings.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"
#include "platform/ValueText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace Themes {
namespace {
QList<ThemePtr> themeList;
ThemePtr currentTheme;
QImage themeImage;
QImage themeMask;
QString bundleOverride;
// Themes found with everything but a picture that decodes: a preference naming one is told apart
// from one naming a theme that is simply gone.
QStringList unreadablePictures;

// A dropped folder is searched this deep for themes, and a theme copied this deep: enough for
// collections of themes, and a bound on what a strange or looping folder can cost.
constexpr int kMaxDepth = 8;

const QDir::Filters kEverything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

bool isThemeFolder(const QString& folder) { return QFileInfo(QDir(folder).filePath("themedata.txt")).exists(); }

// True when path is folder itself or lies inside it; both must exist.
bool isSameOrInside(const QString& path, const QString& folder) {
  const QString p = QFileInfo(path).canonicalFilePath();
  const QString f = QFileInfo(folder).canonicalFilePath();
  if (p.isEmpty() || f.isEmpty()) return false;
  return p == f || p.startsWith(f.endsWith('/') ? f : f + '/');
}

// The first free name in folder: name, then "name 2", "name 3", ...
QString freeName(const QString& folder, const QString& name) {
  const QDir dir(folder);
  return QFileInfo(FreeFileName([&](int n) {
           return dir.filePath(n == 0 ? name : QStringLiteral("%1 %2").arg(name).arg(n + 1));
         })).fileName();
}

bool copyInto(const QFileInfo& source, const QString& target, int depth) {
  if (source.isSymLink()) {
    RunTools::DebugWrite("Theme import: skipped the symbolic link " + source.filePath());
    return true;
  }
  if (source.isDir()) {
    if (depth >= kMaxDepth) {
      RunTools::DebugWrite("Theme import: " + source.filePath() + " is nested too deeply to copy.");
      return false;
    }
    if (!QDir().mkdir(target)) return false;
    bool ok = true;
    for (const QFileInfo& item : QDir(source.filePath()).entryInfoList(kEverything, QDir::Name))
      ok = copyInto(item, QDir(target).filePath(item.fileName()), depth + 1) && ok;
    return ok;
  }
  if (!source.isFile()) return true;  // devices, pipes and sockets are no part of a theme
  return QFile::copy(source.filePath(), target);
}

bool isListed(const QString& name) {
  for (const ThemePtr& listed : themeList)
    if (listed->Name() == name) return true;
  return false;
}

// Says, in the log and to the user, that a theme's picture cannot be shown and what is used instead.
// At start-up the message waits for the event loop, so that start-up is not held up by it.
enum class When { Now, Later };
void tellUnusable(const QString& name, const QString& instead, When when = When::Now) {
  RunTools::DebugWrite("Theme " + name + ": its picture cannot be read; " +
                       (instead.isEmpty() ? QStringLiteral("not used.") : "using " + instead + " instead."));
  QString text = QStringLiteral("The theme \"%1\" cannot be used: its picture cannot be read.").arg(name);
  if (!instead.isEmpty()) text += QStringLiteral(" The theme \"%1\" is used instead.").arg(instead);
  if (when == When::Later && QCoreApplication::instance())
    QTimer::singleShot(0, QCoreApplication::instance(), [text] { MessageBoxes::Show(text); });
  else
    MessageBoxes::Show(text);
}

void install(const QString& folder, const ThemePtr& theme) {
  // Its name would keep a copy from ever being listed; installed themes are never replaced.
  if (isListed(theme->Name())) {
    RunTools::DebugWrite("Theme import: a theme named " + theme->Name() + " is installed already.");
    return;
  }
  const QString destination = AppSupportThemeFolder();
  if (destination.isEmpty()) {
    RunTools::DebugWrite("Theme import: nowhere to copy " + theme->Name() + " to.");
    return;
  }
  // Already one of the user's installed themes: copying it would only duplicate it.
  if (QFileInfo(folder).canonicalPath() == QFileInfo(destination).canonicalFilePath()) {
    AddTheme(theme);
    return;
  }
  if (isSameOrInside(destination, folder)) {
    RunTools::DebugWrite("Theme import: " + folder + " holds the themes folder and cannot be copied into it.");
    return;
  }
  const QString name = freeName(destination, QFileInfo(QDir::cleanPath(folder)).fileName());
  const QString target = QDir(destination).filePath(name);
  if (!DeepCopy(folder, destination, name)) {
    RunTools::DebugWrite("Theme import: could not copy " + folder + " to " + target);
    QDir(target).removeRecursively();
    return;
  }
  // The copy is what later runs find, so it is what this run uses too.
  auto copy = std::make_shared<ThemeData>(target);
  if (!copy->Valid()) {
    RunTools::DebugWrite("Theme import: the copy of " + folder + " is not a usable theme.");
    QDir(target).removeRecursively();
    return;
  }
  AddTheme(copy);
}

void findAndAdd(const QString& folder, int depth) {
  const QFileInfo info(folder);
  if (info.isSymLink()) {
    RunTools::DebugWrite("Theme import: skipped the symbolic link " + folder);
    return;
  }
  if (!info.isDir()) return;
  if (isThemeFolder(folder)) {
    auto theme = std::make_shared<ThemeData>(folder);
    if (theme->Valid()) install(folder, theme);
    else if (theme->PictureUnreadable()) tellUnusable(theme->Name(), QString());
    return;
  }
  if (depth >= kMaxDepth) {
    RunTools::DebugWrite("Theme import: stopped searching at " + folder + ", nested too deeply.");
    return;
  }
  for (const QFileInfo& item : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
    // Keep the window alive on large folders, but take no new drops while this one runs.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    findAndAdd(item.filePath(), depth + 1);
  }
}

// The first listed theme other than the refused one: "Ice" when it is there.
ThemePtr fallbackFor(const QString& refused) {
  ThemePtr first;
  for (const ThemePtr& theme : themeList) {
    if (theme->Name() == refused) continue;
    if (theme->Name() == QLatin1String("Ice")) return theme;
    if (!first) first = theme;
  }
  return first;
}

QString existingFolder(const QString& path) { return QFileInfo(path).isDir() ? QDir::cleanPath(path) : QString(); }

// Every "Themes" folder start-up looks in, the places of the program's own first.
QStringList searchedFolders() {
  QStringList folders;
  if (!bundleOverride.isEmpty()) {
    folders << QDir::cleanPath(bundleOverride);
  } else {
    const QString exeDir = QCoreApplication::applicationDirPath();
    folders << QDir::cleanPath(exeDir + "/Resources/Themes") << QDir::cleanPath(exeDir + "/../share/vellicor/Themes");
  }
  folders << QDir::cleanPath(App::SupportFolder() + "/Themes")
          << QDir::cleanPath(QCoreApplication::applicationDirPath() + "/Themes");
  folders.removeDuplicates();
  return folders;
}

// Why a "Themes" folder gave no theme: the system's words when it cannot be read as a folder,
// else what it holds.
QString whyNoTheme(const QString& folder) {
  const QByteArray name = QFile::encodeName(folder);
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) return Descriptor::ErrorText(errno);
  if (!S_ISDIR(st.st_mode)) return Descriptor::ErrorText(ENOTDIR);
  DIR* dir = ::opendir(name.constData());
  if (!dir) return Descriptor::ErrorText(errno);
  ::closedir(dir);
  const qsizetype folders = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
  if (folders == 0) return QStringLiteral("no theme folder in it");
  return QStringLiteral("%1 folder(s) in it, none a usable theme: each needs a readable \"themedata.txt\" and "
                        "the picture it names")
      .arg(folders);
}
}  // namespace

const QList<ThemePtr>& ThemeList() { return themeList; }

ThemePtr CurrentTheme() { return currentTheme; }

QImage ThemeImage() { return themeImage; }

QImage ThemeMask() { return themeMask; }

void LoadThemes() {
  themeList.clear();
  currentTheme.reset();
  themeImage = QImage();
  themeMask = QImage();

  RunTools::DebugWrite(QStringLiteral("LoadThemes::Queuing Folder Paths"));
  const QStringList folders{BundleThemesFolder(), AppSupportThemeFolder(),
                            existingFolder(QCoreApplication::applicationDirPath() + "/Themes")};

  // No yielding to the event loop here: start-up has not finished and the folders are few.
  RunTools::DebugWrite(QStringLiteral("LoadThemes::Analysing Folder Contents"));
  QStringList candidates;
  for (const QString& folder : folders) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) continue;
    for (const QFileInfo& item : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
      candidates << item.filePath();
  }

  RunTools::DebugWrite(QStringLiteral("LoadThemes::Adding Themes"));
  unreadablePictures.clear();
  for (const QString& folder : candidates) {
    auto theme = std::make_shared<ThemeData>(folder);
    if (theme->Valid()) AddTheme(theme);
    else if (theme->PictureUnreadable()) unreadablePictures << theme->Name();
  }

  RunTools::DebugWrite(QStringLiteral("LoadThemes::Setting Active Theme"));
  const QString wanted = QString::fromUtf8(ValueText::ToText(PreferenceManager::GetPref(QStringLiteral("theme"))));
  if (!SetThemeByName(wanted) && !SetThemeByName(QStringLiteral("Ice")) && !themeList.isEmpty())
    SetCurrentTheme(themeList.first());
  // The chosen theme was found but cannot be shown: the one in use now becomes the choice, once.
  if (currentTheme && currentTheme->Name() != wanted && !isListed(wanted) && unreadablePictures.contains(wanted)) {
    PreferenceManager::SetPref(QStringLiteral("theme"), currentTheme->Name().toUtf8());
    tellUnusable(wanted, currentTheme->Name(), When::Later);
  }

  if (themeList.isEmpty()) {
    RunTools::DebugWrite(QStringLiteral("No themes found. Vellicor must quit."));
    QStringList looked;
    for (const QString& folder : searchedFolders())
      looked << QStringLiteral("\"%1\" (%2)").arg(QDir::toNativeSeparators(folder), whyNoTheme(folder));
    App::TellWhy(QStringLiteral("no theme can be used, so the tools window cannot be drawn and Vellicor cannot "
                                "start; the theme folders: %1.")
                     .arg(looked.join(QStringLiteral(", "))));
    MessageBoxes::Show(LocalizedStrings::kInitializationError());
    if (TheApp()) TheApp()->QuitFailing();
  }
}

void SetCurrentTheme(const ThemePtr& theme) {
  if (!theme) return;
  QImage image = theme->LoadImage();
  ThemePtr chosen = theme;
  if (image.isNull()) {
    // Its picture was fine when found but is not now: another theme keeps the tools window up.
    const ThemePtr instead = fallbackFor(theme->Name());
    if (instead) image = instead->LoadImage();
    if (instead && !image.isNull()) {
      chosen = instead;
      PreferenceManager::SetPref(QStringLiteral("theme"), instead->Name().toUtf8());
    }
    tellUnusable(theme->Name(), chosen == theme ? QString() : chosen->Name());
  }
  currentTheme = chosen;
  themeImage = image;
  themeMask = chosen->LoadMask();
}

bool SetThemeByName(const QString& name) {
  for (const ThemePtr& theme : themeList) {
    if (theme->Name() == name) {
      SetCurrentTheme(theme);
      return true;
    }
  }
  return false;
}

bool AddTheme(const ThemePtr& theme) {
  if (!theme || isListed(theme->Name())) return false;
  themeList.append(theme);
  return true;
}

void FindAndAddThemes(const QString& folder) { findAndAdd(folder, 0); }

bool DeepCopy(const QString& source, const QString& destinationFolder, const QString& name) {
  const QString target = QDir(destinationFolder).filePath(name);
  // Never onto something that is there already, and never into the source itself.
  if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) return false;
  if (isSameOrInside(destinationFolder, source)) return false;
  return copyInto(QFileInfo(source), target, 0);
}

QString AppSupportThemeFolder() {
  const QString support = App::SupportFolder();
  if (support.isEmpty() || !QFileInfo(support).isDir()) {
    RunTools::DebugWrite(QStringLiteral("Cannot locate User Application Support Folder"));
    return QString();
  }
  const QString themes = QDir(support).filePath(QStringLiteral("Themes"));
  if (!QFileInfo(themes).isDir() && !QDir().mkpath(themes)) {
    RunTools::DebugWrite(QStringLiteral("Cannot locate Support Themes"));
    return QString();
  }
  return themes;
}

QString BundleThemesFolder() {
  QStringList resourceFolders;
  if (!bundleOverride.isEmpty()) {
    if (QFileInfo(bundleOverride).isDir()) return QDir::cleanPath(bundleOverride);
    RunTools::DebugWrite(QStringLiteral("Cannot locate Bundle Themes"));
    return QString();
  }
  const QString exeDir = QCoreApplication::applicationDirPath();
  for (const QString& candidate : {exeDir + "/Resources", exeDir + "/../share/vellicor"})
    if (QFileInfo(candidate).isDir()) resourceFolders << candidate;
  if (resourceFolders.isEmpty()) {
    RunTools::DebugWrite(QStringLiteral("Cannot locate BundleResourceFolderMBS"));
    return QString();
  }
  for (const QString& folder : resourceFolders) {
    const QString themes = existingFolder(folder + "/Themes");
    if (!themes.isEmpty()) return themes;
  }
  RunTools::DebugWrite(QStringLiteral("Cannot locate Bundle Themes"));
  return QString();
}

void SetBundleThemesFolder(const QString& folder) { bundleOverride = folder; }
}  // namespace Themes
