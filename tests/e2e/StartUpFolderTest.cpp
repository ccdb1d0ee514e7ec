#include "shell/VectorStorage.h"
#include "support/ProgramSession.h"
#include "support/UnprivilegedChild.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// Every start that cannot be done says on standard error what could not be done, at which path
// and the system's reason, shows the start-up message (closed by Return) where a display is
// there to show it, ends with status 1, and leaves what stood in its way as it was. A start
// refused for its support folder or lock makes nothing at all. It runs as a user the file system
// holds to its permission bits, which root ignores.
namespace {
constexpr uid_t kUser = 12345;

enum class Plant {
  DataFolderReadOnly,
  FileAtSupportFolder,
  SupportFolderReadOnly,
  FolderAtLockName,
  FileAtImageCache,
  DanglingLinkAtImageCache,
  ImageCacheLocationReadOnly,
  NoTheme,
  NoDisplay
};

struct FailedStart {
  const char* what;
  Plant plant;
  // What standard error says; %1 is the support folder, %2 the data folder, %3 the program's folder.
  QStringList said;
  // It advises removing what stands at the lock's name.
  bool advice;
  // Refused before anything was made: every folder stays as it was.
  bool makesNothing;
};

const QByteArray kPlantedBytes = "not a folder, and left as it is\n";

// Every entry under folder with its mode, so a made or changed entry shows.
QStringList tree(const QString& folder) {
  QStringList entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    entries << path.mid(folder.size()) + " " + QString::number(st.st_mode, 8);
  }
  entries.sort();
  return entries;
}

void setMode(const QString& path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); }

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A preferences file holding these pairs, the welcome window off.
QByteArray prefsFile(const QList<QPair<QByteArray, QByteArray>>& pairs) {
  VectorStorage list;
  list.Append(QByteArray("ShowSplash"));
  list.Append(QByteArray("False"));
  for (const auto& [key, value] : pairs) {
    list.Append(key);
    list.Append(value);
  }
  return list.GetVString() + '\n';
}

// The program under another name in a folder of its own, away from the themes built beside it:
// a hard link where the file system allows, else a copy.
QString programAway(const QString& folder) {
  const QString copy = folder + "/vellicor";
  const QByteArray from = QFile::encodeName(VellicorProcess::Program());
  if (::link(from.constData(), QFile::encodeName(copy).constData()) != 0 && !QFile::copy(VellicorProcess::Program(), copy))
    return QString();
  return copy;
}
}  // namespace

TEST(StartUpFolder, EveryStartThatFailsSaysWhatWhereAndWhyAndFails) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs the program as another user, which takes root";
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  // The message takes the keyboard as a desktop gives it.
  ASSERT_TRUE(s.startWindowManager());
  const FailedStart cases[] = {
      {"the data folder is read-only", Plant::DataFolderReadOnly,
       {"vellicor: the support folder \"%1\" cannot be made (Permission denied); Vellicor keeps its files there "
        "and cannot start."},
       false, true},
      {"a file stands at the support folder's name", Plant::FileAtSupportFolder,
       {"the support folder \"%1\" cannot be made (File exists)"}, false, true},
      {"the support folder is read-only", Plant::SupportFolderReadOnly,
       {"vellicor: The support folder \"%1\" cannot be written (Permission denied), so the lock "
        "\"%1/.vellicor.lock\" cannot be made there"},
       false, true},
      {"a folder stands at the lock's name", Plant::FolderAtLockName,
       {"vellicor: The lock \"%1/.vellicor.lock\" cannot be taken (Is a directory)"}, true, true},
      {"a file stands at the image cache's name", Plant::FileAtImageCache,
       {"vellicor: the image cache folder \"%1/Image Cache\" cannot be made (File exists); Vellicor keeps its "
        "shots there and cannot start."},
       false, false},
      {"a link that names nothing stands at the image cache's name", Plant::DanglingLinkAtImageCache,
       {"vellicor: the image cache folder \"%1/Image Cache\" cannot be made (File exists)"}, false, false},
      {"the folder the preferences name for the image cache is read-only", Plant::ImageCacheLocationReadOnly,
       {"vellicor: the image cache folder \"%2/shots/Image Cache\" cannot be made (Permission denied)"}, false, false},
      {"no theme anywhere", Plant::NoTheme,
       {"vellicor: no theme can be used, so the tools window cannot be drawn and Vellicor cannot start; the theme "
        "folders: \"%3/Resources/Themes\" (No such file or directory), ",
        "\"%1/Themes\" (1 folder(s) in it, none a usable theme", "\"%3/Themes\" (No such file or directory)."},
       false, false},
      {"the X display cannot be reached", Plant::NoDisplay,
       {"vellicor: cannot connect to the X display \":64999\" (Connection refused); it needs a running X11 desktop."},
       false, true},
  };
  int n = 0;
  for (const FailedStart& c : cases) {
    SCOPED_TRACE(c.what);
    const QString data = s.xdg.root() + "/data-" + QString::number(++n);
    const QString config = s.xdg.root() + "/config-" + QString::number(n);
    const QString folder = data + "/Vellicor";
    const QString cache = folder + "/Image Cache";
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QDir().mkpath(config));
    QList<QPair<QByteArray, QByteArray>> prefs;
    switch (c.plant) {
      case Plant::DataFolderReadOnly: break;
      case Plant::FileAtSupportFolder: ASSERT_TRUE(QFile(folder).open(QIODevice::WriteOnly)); break;
      case Plant::SupportFolderReadOnly: ASSERT_TRUE(QDir().mkpath(folder)); break;
      case Plant::FolderAtLockName: ASSERT_TRUE(QDir().mkpath(folder + "/.vellicor.lock/inside")); break;
      case Plant::FileAtImageCache:
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(writeFile(cache, kPlantedBytes));
        break;
      case Plant::DanglingLinkAtImageCache:
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(data + "/nowhere", cache));
        break;
      case Plant::ImageCacheLocationReadOnly:
        ASSERT_TRUE(QDir().mkpath(data + "/shots"));
        prefs.append({"ImageCacheFolderLocation", QFile::encodeName(data + "/shots")});
        break;
      case Plant::NoTheme:
        // A folder in the user's themes that is no theme: it has no "themedata.txt".
        ASSERT_TRUE(QDir().mkpath(folder + "/Themes/Broken"));
        ASSERT_TRUE(writeFile(folder + "/Themes/Broken/notes.txt", kPlantedBytes));
        break;
      case Plant::NoDisplay: break;
    }
    ASSERT_TRUE(writeFile(config + "/Vellicor Prefs", prefsFile(prefs)));
    ASSERT_TRUE(UnprivilegedChild::GiveTree(s.xdg.root(), kUser));
    if (c.plant == Plant::DataFolderReadOnly) setMode(data, 0500);
    if (c.plant == Plant::SupportFolderReadOnly) setMode(folder, 0500);
    if (c.plant == Plant::ImageCacheLocationReadOnly) setMode(data + "/shots", 0500);
    const QStringList dataBefore = tree(data), configBefore = tree(config), runBefore = tree(s.xdg.runtime());
    const QStringList themesBefore = tree(folder + "/Themes");
    const QByteArray prefsBefore = readAll(config + "/Vellicor Prefs");

    VellicorProcess launch(s.xdg, s.x.display());
    launch.setEnv(QStringLiteral("XDG_DATA_HOME"), data);
    launch.setEnv(QStringLiteral("XDG_CONFIG_HOME"), config);
    launch.setChildSetup(UnprivilegedChild::Dropping(kUser));
    // Outside the tree given to the user: the link is the program's own file.
    QTemporaryDir away;
    QString programFolder = QFileInfo(VellicorProcess::Program()).absolutePath();
    if (c.plant == Plant::NoTheme) {
      ASSERT_TRUE(away.isValid());
      setMode(away.path(), 0755);
      const QString program = programAway(away.path());
      ASSERT_FALSE(program.isEmpty());
      launch.setProgram(program);
      programFolder = away.path();
    }
    if (c.plant == Plant::NoDisplay) launch.setEnv(QStringLiteral("DISPLAY"), QStringLiteral(":64999"));
    ASSERT_TRUE(launch.start());
    if (c.plant != Plant::NoDisplay) {
      ASSERT_FALSE(s.waitForWindow(QStringLiteral("Vellicor")).isNull())
          << "no message shown; " << launch.stderrText().constData();
      ASSERT_TRUE(s.waitForFocus(QStringLiteral("Vellicor")));
      s.input->tap("Return");
      ASSERT_TRUE(launch.waitForExit(5000)) << "Return did not close the message";
    } else {
      ASSERT_TRUE(launch.waitForExit(5000)) << "it waits without a display";
    }
    EXPECT_EQ(launch.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(launch.stderrText());
    for (QString words : c.said)
      EXPECT_TRUE(said.contains(words.replace("%1", folder).replace("%2", data).replace("%3", programFolder)))
          << "wanted: " << words.toStdString() << "\nsaid: " << said.toStdString();
    EXPECT_EQ(said.contains(QStringLiteral("Remove what stands at that name.")), c.advice) << said.toStdString();
    // Nothing but its own words: no debug line, no second failure of a save that had nothing to save.
    EXPECT_EQ(launch.foreignStderrLines().join('\n').toStdString(), "");

    // What stood in the way is as it was.
    switch (c.plant) {
      case Plant::FileAtImageCache:
        EXPECT_TRUE(QFileInfo(cache).isFile() && !QFileInfo(cache).isSymLink());
        EXPECT_EQ(readAll(cache), kPlantedBytes);
        break;
      case Plant::DanglingLinkAtImageCache:
        EXPECT_EQ(QFileInfo(cache).symLinkTarget(), data + "/nowhere");
        EXPECT_FALSE(QFileInfo::exists(data + "/nowhere")) << "made through the link";
        break;
      case Plant::ImageCacheLocationReadOnly:
        EXPECT_EQ(tree(data + "/shots"), QStringList());
        break;
      case Plant::NoTheme:
        EXPECT_EQ(tree(folder + "/Themes"), themesBefore);
        EXPECT_EQ(readAll(folder + "/Themes/Broken/notes.txt"), kPlantedBytes);
        break;
      default: break;
    }
    if (c.makesNothing) {
      EXPECT_EQ(tree(data), dataBefore);
      EXPECT_EQ(tree(config), configBefore);
      EXPECT_EQ(readAll(config + "/Vellicor Prefs"), prefsBefore);
      EXPECT_EQ(tree(s.xdg.runtime()), runBefore);
    }
    // No crash marker stays behind to make the next start log.
    EXPECT_FALSE(QFileInfo::exists(folder + "/pidfile"));
    EXPECT_TRUE(s.waitForNoWindow(QStringLiteral("Vellicor")));
    setMode(data, 0700);
    setMode(folder, 0700);
    setMode(data + "/shots", 0700);
  }

  // A stale lock in a read-only support folder is still taken over, and the program runs on it.
  const QString data = s.xdg.root() + "/data-stale";
  const QString folder = data + "/Vellicor";
  const QString lock = folder + "/.vellicor.lock";
  ASSERT_TRUE(QDir().mkpath(folder + "/Image Cache"));
  {
    QFile stale(lock);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    stale.write(QByteArray("4321\nVellicor\n") + host + "\n\n");
    // The crash marker makes the run log, though its log cannot be made here: its lines still
    // never reach standard error.
    QFile marker(folder + "/pidfile");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("1\n");
  }
  ASSERT_TRUE(UnprivilegedChild::GiveTree(s.xdg.root(), kUser));
  setMode(folder, 0500);
  VellicorProcess launch(s.xdg, s.x.display());
  launch.setEnv(QStringLiteral("XDG_DATA_HOME"), data);
  launch.setChildSetup(UnprivilegedChild::Dropping(kUser));
  ASSERT_TRUE(launch.start());
  // It runs: its hot key shows the tools window.
  EXPECT_TRUE(VellicorProcess::waitFor([&] {
    s.input->tap("F8");
    return !s.waitForWindow(QStringLiteral("Vellicor Tools"), 1000).isNull();
  }, VellicorProcess::kStartLimitMs)) << launch.stderrText().constData();
  EXPECT_TRUE(readAll(lock).startsWith(QByteArray::number(launch.pid()) + "\nVellicor\n")) << readAll(lock).constData();
  EXPECT_TRUE(launch.terminate());
  EXPECT_EQ(launch.exitCode(), 0);
  setMode(folder, 0700);
}

// The preferences folder is private to the user (0700) when the program makes it, also when the
// first to write there is the toolkit's save dialog, keeping its own state before any preference
// was saved.
TEST(StartUpFolder, AConfigFolderASaveDialogWritesBeforeAnyPreferenceSaveIsPrivate) {
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  ASSERT_TRUE(s.startWindowManager());
  const QString home = s.xdg.root() + "/home";
  ASSERT_TRUE(QDir().mkpath(home));
  // Neither the folder nor the one above it is there; the umask a desktop session usually has.
  const QString above = s.xdg.root() + "/fresh", config = above + "/config";
  s.setEnv("HOME", home);
  s.setEnv("XDG_CONFIG_HOME", config);
  s.program->setChildSetup([] { ::umask(022); });
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  const auto names = [&] { return s.input->mappedWindowNames().join(", ").toStdString(); };
  const auto mode = [](const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
  };
  // No preferences file was read, so the welcome window shows; Escape closes it.
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("First Run"))) << names();
  s.input->tap("Escape");
  ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("First Run")));

  ASSERT_TRUE(s.tapUntilLogged("F7", "HandleKeyPress: 2"));
  ASSERT_TRUE(s.waitForCacheFiles(1));
  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Preview")).isNull());
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Preview"))) << names();
  s.input->keyDown("Control_L");
  s.input->tap("s");
  s.input->keyUp("Control_L");
  // The first save's word on formats, the format dialog, then the save dialog: Return to each.
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Vellicor"))) << names();
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Picture Format"))) << names();
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Save As"))) << names();
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Save As")));
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo::exists(home + "/Saved Screenshot.jpg"); }, 5000));

  // The dialog has kept its state in the folder; no preference has been saved yet.
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo::exists(config + "/QtProject.conf"); }, 5000))
      << "the dialog wrote no state of its own; the folder holds: "
      << QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(", ").toStdString();
  EXPECT_FALSE(QFileInfo::exists(config + "/Vellicor Prefs"));
  EXPECT_EQ(mode(config), mode_t(0700));
  EXPECT_EQ(mode(above), mode_t(0700));

  ASSERT_TRUE(s.quit());
  EXPECT_TRUE(QFileInfo(config + "/Vellicor Prefs").isFile());
  EXPECT_EQ(mode(config), mode_t(0700));
}

// A preferences file that cannot be read does not stop the start, but the run is not the user's
// settings: standard error names the file and why, and the file is kept, moved aside whole.
TEST(StartUpFolder, AnUnreadablePreferencesFileIsToldAndKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs the program as another user, which takes root";
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  const QString prefs = s.xdg.config() + "/Vellicor Prefs";
  const QByteArray bytes = prefsFile({{"FadeDelay", "9"}});
  ASSERT_TRUE(writeFile(prefs, bytes));
  ASSERT_TRUE(UnprivilegedChild::GiveTree(s.xdg.root(), kUser));
  setMode(prefs, 0);
  s.program->setChildSetup(UnprivilegedChild::Dropping(kUser));
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  const QByteArray said = "vellicor: the preferences file \"" + QFile::encodeName(prefs) +
                          "\" cannot be read (Permission denied); this run uses the default settings";
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return s.program->stderrText().contains(said); }, 5000))
      << s.program->stderrText().constData();
  ASSERT_TRUE(s.quit());
  EXPECT_EQ(s.program->exitCode(), 0);
  EXPECT_EQ(readAll(prefs + ".unreadable"), bytes);
  EXPECT_EQ(s.savedPref("FadeDelay"), QByteArray("5"));
}
