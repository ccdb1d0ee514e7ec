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

// What the program cannot take from its settings is told on standard error, naming the file or
// folder and why, and nothing else is said there: a start-up settings file it cannot read, one
// with a line it leaves out, a preferences folder it cannot make or write. The tray icon shows as
// the settings taken say, and what stood at each name stays as it was. The program runs as a user
// the file system holds to its permission bits, which root ignores.
namespace {
constexpr uid_t kUser = 12345;
const QString kTools = QStringLiteral("Vellicor Tools");

enum class Where { UserCopy, ProgramCopy, PrefsFolder };
enum class Plant { Unreadable, DanglingLink, Folder, ByteOrderMark, TwoLines, FileAtConfig, ConfigReadOnly };

struct NotTakenCase {
  const char* what;
  Where where;
  Plant plant;
  // The one line standard error holds, after "vellicor: "; %1 is the name planted, %2 what a link
  // names. Empty: nothing is said.
  QString said;
  bool icon;
  // The start-up message is shown, once.
  bool message;
};

void PrintTo(const NotTakenCase& c, std::ostream* out) { *out << c.what; }

void setMode(const QString& path, mode_t mode) { ::chmod(QFile::encodeName(path).constData(), mode); }

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// What stands at a name, without following a link: its kind, mode, link target or bytes, and the
// same for everything under a folder.
QStringList standing(const QString& path) {
  QStringList entries;
  const auto describe = [&entries](const QString& p, const QString& shown) {
    struct stat st {};
    if (::lstat(QFile::encodeName(p).constData(), &st) != 0) {
      entries << shown + " missing";
      return;
    }
    QString entry = shown + " " + QString::number(st.st_mode, 8) + " " + QString::number(st.st_uid);
    if (S_ISLNK(st.st_mode)) entry += " -> " + QFileInfo(p).symLinkTarget();
    if (S_ISREG(st.st_mode)) {
      // Read as root: a file the user cannot read is still compared.
      QFile f(p);
      entry += " " + QString::fromLatin1((f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?")).toHex());
    }
    entries << entry;
  };
  describe(path, QStringLiteral("."));
  if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString p = it.next();
      describe(p, p.mid(path.size()));
    }
  }
  return entries;
}

// The program hard-linked into a folder of its own (a copy where links cannot be made), with the
// built program's Resources beside it, so a Startup.conf put there is its own.
QString programAway(const QString& folder) {
  const QString copy = folder + "/vellicor";
  const QByteArray from = QFile::encodeName(VellicorProcess::Program());
  if (::link(from.constData(), QFile::encodeName(copy).constData()) != 0 && !QFile::copy(VellicorProcess::Program(), copy))
    return QString();
  const QString resources = QFileInfo(VellicorProcess::Program()).absolutePath() + "/Resources";
  if (!QFile::link(resources, folder + "/Resources")) return QString();
  return copy;
}

const QByteArray kNoTray = "# no tray icon\nTrayIcon=False\n";

class NotTakenRun : public ::testing::TestWithParam<NotTakenCase> {};

TEST_P(NotTakenRun, IsToldAndTheIconFollowsWhatWasTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs the program as another user, which takes root";
  const NotTakenCase& c = GetParam();
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  ASSERT_TRUE(s.startWindowManager());
  ASSERT_TRUE(s.startTray());
  const QString home = s.xdg.root() + "/home";
  ASSERT_TRUE(QDir().mkpath(home));
  s.setEnv("HOME", home);

  QTemporaryDir away;
  ASSERT_TRUE(away.isValid());
  setMode(away.path(), 0755);
  QString planted;
  switch (c.where) {
    case Where::UserCopy: planted = s.xdg.config() + "/Vellicor Startup.conf"; break;
    case Where::ProgramCopy: {
      const QString program = programAway(away.path());
      ASSERT_FALSE(program.isEmpty());
      s.program->setProgram(program);
      planted = away.path() + "/Startup.conf";
      break;
    }
    case Where::PrefsFolder:
      planted = home + "/.config";
      s.program->unsetEnv("XDG_CONFIG_HOME");
      break;
  }
  const QString target = s.xdg.root() + "/elsewhere/Startup.conf";
  switch (c.plant) {
    case Plant::Unreadable: ASSERT_TRUE(writeFile(planted, kNoTray)); break;
    case Plant::DanglingLink: ASSERT_TRUE(QFile::link(target, planted)); break;
    case Plant::Folder: ASSERT_TRUE(QDir().mkpath(planted + "/inside")); break;
    case Plant::ByteOrderMark: ASSERT_TRUE(writeFile(planted, "\xEF\xBB\xBFTrayIcon=False\n")); break;
    case Plant::TwoLines: ASSERT_TRUE(writeFile(planted, "TrayIcon=False\nTrayIcon=True\n")); break;
    case Plant::FileAtConfig: ASSERT_TRUE(writeFile(planted, "not a folder\n")); break;
    case Plant::ConfigReadOnly: {
      // Settings there are read, but none can be kept.
      ASSERT_TRUE(QDir().mkpath(planted));
      QFile prefs(s.xdg.config() + "/Vellicor Prefs");
      ASSERT_TRUE(prefs.copy(planted + "/Vellicor Prefs"));
      break;
    }
  }
  ASSERT_TRUE(UnprivilegedChild::GiveTree(s.xdg.root(), kUser));
  if (c.plant == Plant::Unreadable) setMode(planted, 0);
  if (c.plant == Plant::ConfigReadOnly) setMode(planted, 0500);
  const QStringList before = standing(planted);
  s.program->setChildSetup(UnprivilegedChild::Dropping(kUser));

  ASSERT_TRUE(s.program->start());
  const auto windows = [&] { return s.input->mappedWindowNames().join(", ").toStdString(); };
  if (c.message) {
    ASSERT_TRUE(s.waitForFocus(QStringLiteral("Vellicor"), VellicorProcess::kStartLimitMs))
        << "no message shown; " << windows() << "; " << s.program->stderrText().constData();
    s.input->tap("Return");
    ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Vellicor"), 5000));
  }
  ASSERT_TRUE(s.waitForLog("Setting up darkmask", 1, VellicorProcess::kStartLimitMs)) << windows();
  // Without a preferences file the welcome window shows; Escape closes it.
  if (c.plant == Plant::FileAtConfig) {
    ASSERT_TRUE(s.waitForFocus(QStringLiteral("First Run"))) << windows();
    s.input->tap("Escape");
    ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("First Run")));
  }
  // Once the tools window has come up by its key, the icon has docked, if it shows at all.
  ASSERT_FALSE(s.openToolsWindow().isNull()) << windows();
  EXPECT_EQ(!s.tray->icon(QStringLiteral("vellicor")).isNull(), c.icon);
  if (c.message) {
    // Closing the preferences saves them, in vain; that is not told again.
    s.input->keyDown("Control_L");
    s.input->tap("comma");
    s.input->keyUp("Control_L");
    ASSERT_TRUE(s.waitForFocus(QStringLiteral("Preferences"))) << windows();
    s.input->keyDown("Control_L");
    s.input->tap("w");
    s.input->keyUp("Control_L");
    ASSERT_TRUE(s.waitForNoWindow(QStringLiteral("Preferences")));
    ASSERT_TRUE(s.waitForLog("Couldn't write preferences file.")) << windows() << s.log().right(1500).constData();
    ASSERT_FALSE(s.openToolsWindow().isNull()) << windows();
    EXPECT_TRUE(s.input->windowGeometry(QStringLiteral("Vellicor")).isNull()) << "the message came again";
  }
  ASSERT_TRUE(s.quit());
  EXPECT_EQ(s.program->exitCode(), 0);

  QString said = c.said;
  said.replace("%1", planted).replace("%2", target);
  const QString expected = said.isEmpty() ? QString() : "vellicor: " + said + "\n";
  EXPECT_EQ(QString::fromLocal8Bit(s.program->stderrText()).toStdString(), expected.toStdString());
  EXPECT_EQ(standing(planted), before);
  EXPECT_FALSE(QFileInfo::exists(target)) << "made through the link";
  setMode(planted, 0700);
}

const QString kLeftOut = QStringLiteral("%1: the file cannot be read (%2) and is left out");
const QString kSecondLine =
    QStringLiteral("%1: the line \"TrayIcon=True\" is left out: the first TrayIcon line, \"TrayIcon=False\", is taken");

INSTANTIATE_TEST_SUITE_P(
    Settings, NotTakenRun,
    ::testing::Values(
        NotTakenCase{"UserCopyUnreadable", Where::UserCopy, Plant::Unreadable,
                     kLeftOut.arg("%1", "Permission denied"), true, false},
        NotTakenCase{"UserCopyDanglingLink", Where::UserCopy, Plant::DanglingLink,
                     kLeftOut.arg("%1", "a link to \"%2\", which does not exist"), true, false},
        NotTakenCase{"UserCopyFolder", Where::UserCopy, Plant::Folder, kLeftOut.arg("%1", "a folder"), true, false},
        NotTakenCase{"UserCopyByteOrderMark", Where::UserCopy, Plant::ByteOrderMark, QString(), false, false},
        NotTakenCase{"UserCopyTwoLines", Where::UserCopy, Plant::TwoLines, kSecondLine, false, false},
        NotTakenCase{"ProgramCopyUnreadable", Where::ProgramCopy, Plant::Unreadable,
                     kLeftOut.arg("%1", "Permission denied"), true, false},
        NotTakenCase{"ProgramCopyDanglingLink", Where::ProgramCopy, Plant::DanglingLink,
                     kLeftOut.arg("%1", "a link to \"%2\", which does not exist"), true, false},
        NotTakenCase{"ProgramCopyByteOrderMark", Where::ProgramCopy, Plant::ByteOrderMark, QString(), false, false},
        NotTakenCase{"ProgramCopyTwoLines", Where::ProgramCopy, Plant::TwoLines, kSecondLine, false, false},
        NotTakenCase{"FileAtConfig", Where::PrefsFolder, Plant::FileAtConfig,
                     "the preferences folder \"%1\" cannot be made (File exists); this run goes on, but no setting "
                     "it changes can be kept.",
                     true, true},
        NotTakenCase{"ConfigReadOnly", Where::PrefsFolder, Plant::ConfigReadOnly,
                     "the preferences folder \"%1\" cannot be written (Permission denied); this run goes on, but no "
                     "setting it changes can be kept.",
                     true, true}),
    [](const ::testing::TestParamInfo<NotTakenCase>& info) { return std::string(info.param.what); });
}  // namespace
