#include "support/MovieRunSteps.h"
#include "support/ProgramSession.h"
#include "support/UnprivilegedChild.h"

#include "platform/pictures/PictureFile.h"
#include "shell/Rect.h"
#include "platform/desktop/ThumbnailCache.h"
#include "shell/VectorStorage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <zlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Stored files that are not what they should be, in place before start: the program still
// starts, takes a shot on F7, quits on SIGTERM, and keeps the good data it had.
namespace {
enum class Kind { Fifo, LinkToZero, ZeroBytes50MB, Sparse3GB };

struct BadFile {
  const char* name;
  // Where the file is, from the session's folders.
  QString (*path)(const ProgramSession&);
};
// Names the case in test listings and failure reports.
void PrintTo(const BadFile& c, std::ostream* out) { *out << c.name; }

QString prefsPath(const ProgramSession& s) { return s.xdg.config() + "/Vellicor Prefs"; }
QString indexPath(const ProgramSession& s) { return s.cacheFolder() + "/picdata.txt"; }
QString themePath(const ProgramSession& s) { return s.xdg.supportFolder() + "/Themes/Bad/themedata.txt"; }
QString logPath(const ProgramSession& s) { return s.xdg.supportFolder() + "/crash.log"; }

void plant(const QString& path, Kind kind) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile::remove(path);
  switch (kind) {
    case Kind::Fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
    case Kind::LinkToZero: ASSERT_TRUE(QFile::link("/dev/zero", path)); break;
    case Kind::ZeroBytes50MB:
    case Kind::Sparse3GB: {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_TRUE(f.resize(kind == Kind::Sparse3GB ? 3LL * 1024 * 1024 * 1024 : 50LL * 1024 * 1024));
      break;
    }
  }
}

// A shot from before, listed in the index; its file's path, or empty when it could not be made.
QString plantOldShot(const ProgramSession& s) {
  QDir().mkpath(s.cacheFolder());
  const QString oldShot = s.cacheFolder() + "/03000000000.pict";
  QImage picture(20, 10, QImage::Format_RGB32);
  picture.fill(Qt::red);
  if (!PictureFile::Write(picture, oldShot)) return QString();
  VectorStorage record;
  for (const QByteArray& v : {QByteArray("3000000000"), QByteArray("1"), QByteArray("2"), QByteArray("False"),
                              QFile::encodeName(oldShot), QByteArray("False"), QByteArray("0"), QByteArray("x")})
    record.Append(v);
  VectorStorage index;
  index.Append(record.GetVString());
  QFile f(indexPath(s));
  if (!f.open(QIODevice::WriteOnly) || f.write(index.GetVString()) <= 0) return QString();
  return oldShot;
}

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Fifo: return "fifo";
    case Kind::LinkToZero: return "link to /dev/zero";
    case Kind::ZeroBytes50MB: return "50 MB of zero bytes";
    case Kind::Sparse3GB: return "3 GB sparse file";
  }
  return "";
}
void PrintTo(Kind k, std::ostream* out) { *out << kindName(k); }

class HostileFiles : public ::testing::TestWithParam<std::tuple<BadFile, Kind>> {};
}  // namespace

TEST_P(HostileFiles, StartShootQuitAndKeepGoodData) {
  const BadFile& bad = std::get<0>(GetParam());
  const Kind kind = std::get<1>(GetParam());
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  s.setPrefs({{"PPFunction", "0"}, {"FadeDelay", "7"}});
  const QString oldShot = plantOldShot(s);
  ASSERT_FALSE(oldShot.isEmpty());
  const QString path = bad.path(s);
  plant(path, kind);

  ASSERT_TRUE(s.start()) << bad.name << ", " << kindName(kind) << ": " << s.program->stderrText().constData();
  s.input->tap("F7");
  ASSERT_TRUE(s.waitForCacheFiles(2)) << bad.name << ", " << kindName(kind);
  ASSERT_TRUE(s.waitForLog("HandleKeyPress: 2"));
  EXPECT_TRUE(s.quit()) << bad.name << ", " << kindName(kind);

  // The old shot is still there and listed, and so is the new one.
  EXPECT_TRUE(QFileInfo(oldShot).isFile());
  EXPECT_TRUE(s.picdata().contains(QFile::encodeName(oldShot))) << bad.name << ", " << kindName(kind);
  const QStringList files = s.cacheFiles();
  for (const QString& f : files) EXPECT_TRUE(s.picdata().contains(QFile::encodeName(f))) << f.toStdString();
  // The preferences the user had survive, unless they were the bad file.
  if (path != prefsPath(s)) {
    QFile prefs(prefsPath(s));
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    EXPECT_TRUE(prefs.readAll().contains(QByteArray("FadeDelay") + QByteArray("\x00\x01", 2) + "7"))
        << bad.name << ", " << kindName(kind);
  }
}

const BadFile kBadFiles[] = {{"prefs", prefsPath}, {"index", indexPath}, {"theme", themePath}, {"log", logPath}};
const Kind kKinds[] = {Kind::Fifo, Kind::LinkToZero, Kind::ZeroBytes50MB};

std::string caseName(const ::testing::TestParamInfo<HostileFiles::ParamType>& info) {
  static const char* kinds[] = {"Fifo", "LinkToZero", "ZeroBytes", "Sparse3GB"};
  return std::string(std::get<0>(info.param).name) + "_" + kinds[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(EveryStoredFile, HostileFiles,
                         ::testing::Combine(::testing::ValuesIn(kBadFiles), ::testing::ValuesIn(kKinds)), caseName);

// The desktop's thumbnail store with something hostile in it, or not ours: the browser still
// comes up with the old shot's thumbnail, F7 still shoots, SIGTERM still quits, each in seconds.
namespace {
QString thumbnails(const ProgramSession& s) { return s.xdg.cache() + "/thumbnails"; }
// Where the program keeps the old shot's thumbnails (the test process uses the session's folders).
QStringList thumbnailPaths(const QString& shot) {
  return {ThumbnailCache::ThumbnailPath(shot, ThumbnailCache::Flavour::Normal),
          ThumbnailCache::ThumbnailPath(shot, ThumbnailCache::Flavour::Large)};
}

// Every entry under the folder (links not followed), by path from it.
QStringList tree(const QString& folder) {
  QStringList found;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
  found.sort();
  return found;
}

void plantAtThumbnails(const QString& shot, Kind kind) {
  for (const QString& path : thumbnailPaths(shot)) plant(path, kind);
}

// A thumbnail the program wrote: a regular file holding a PNG at most 256 pixels wide.
bool isStoredThumbnail(const QString& path) {
  const QFileInfo info(path);
  if (info.isSymLink() || !info.isFile()) return false;
  const QImage thumb(path, "PNG");
  return !thumb.isNull() && thumb.width() <= 256 && thumb.height() <= 256;
}

// A store folder the program must not use, with a FIFO at the name of the old shot's normal
// thumbnail: folder is the store's root (reached through the link at "thumbnails" or not), owner
// its owner, mode the mode of its folders.
bool plantUntrustedStore(const ProgramSession& s, const QString& shot, const QString& folder, uid_t owner, mode_t mode) {
  QDir().mkpath(folder + "/normal");
  const QString fifo = folder + "/normal/" + QFileInfo(thumbnailPaths(shot)[0]).fileName();
  EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
  for (const QString& path : {folder, folder + "/normal", fifo}) {
    EXPECT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), path == fifo ? 0666 : mode), 0);
  }
  if (folder != thumbnails(s)) {
    EXPECT_TRUE(QFile::link(folder, thumbnails(s)));
  }
  return !::testing::Test::HasFailure();
}

// Someone else's folder, open to all as /tmp is. Only root can make one that is not its own, and
// root could write there, so only the owner check keeps the program out.
constexpr uid_t kOtherUser = 12345;
QString foreignFolder(const ProgramSession& s) { return s.xdg.root() + "/someone-elses"; }

struct ThumbnailCase {
  const char* name;
  // Puts it in place before start; false when this machine cannot (the case is then skipped).
  bool (*plant)(const ProgramSession& s, const QString& shot);
  // The folder the program must leave as it is, or empty when the store is usable and what
  // stood at the thumbnails' names must have been replaced by real thumbnails.
  QString (*untouched)(const ProgramSession& s);
};
void PrintTo(const ThumbnailCase& c, std::ostream* out) { *out << c.name; }

bool plantKind(const QString& shot, Kind kind) {
  plantAtThumbnails(shot, kind);
  return !::testing::Test::HasFatalFailure();
}

QString usableStore(const ProgramSession&) { return QString(); }

const ThumbnailCase kThumbnailCases[] = {
    {"PrivateStore", [](const ProgramSession&, const QString&) { return true; }, usableStore},
    {"Fifo", [](const ProgramSession&, const QString& shot) { return plantKind(shot, Kind::Fifo); }, usableStore},
    {"LinkToZero", [](const ProgramSession&, const QString& shot) { return plantKind(shot, Kind::LinkToZero); },
     usableStore},
    {"Sparse3GB", [](const ProgramSession&, const QString& shot) { return plantKind(shot, Kind::Sparse3GB); },
     usableStore},
    {"LinkToAnotherUsersFolder",
     [](const ProgramSession& s, const QString& shot) {
       return ::geteuid() == 0 && plantUntrustedStore(s, shot, foreignFolder(s), kOtherUser, 01777);
     },
     foreignFolder},
    {"OwnFolderWritableByOthers",
     [](const ProgramSession& s, const QString& shot) {
       return plantUntrustedStore(s, shot, thumbnails(s), ::geteuid(), 0777);
     },
     thumbnails},
};

class HostileThumbnails : public ::testing::TestWithParam<ThumbnailCase> {};
}  // namespace

TEST_P(HostileThumbnails, BrowserShowsShotsAreTakenAndTheProgramQuits) {
  const ThumbnailCase& c = GetParam();
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  s.xdg.applyToThisProcess();
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}});
  const QString oldShot = plantOldShot(s);
  ASSERT_FALSE(oldShot.isEmpty());
  QDir().mkpath(s.xdg.cache());
  if (!c.plant(s, oldShot)) {
    ASSERT_FALSE(::testing::Test::HasFailure());
    GTEST_SKIP() << "needs root to give a folder to another user; left untested: that the program keeps out of "
                    "a thumbnail store linked to another user's folder (its own folder open to all is tested)";
  }
  const QString untouched = c.untouched(s);
  const QStringList before = untouched.isEmpty() ? QStringList() : tree(untouched);

  ASSERT_TRUE(s.start()) << c.name << ": " << s.program->stderrText().constData();
  s.input->tap("F7");
  // The browser draws both shots' thumbnails before it shows.
  EXPECT_FALSE(s.waitForWindow("Preview", 5000).isNull()) << c.name << ": the browser did not show within 5 s";
  // A press while the first shot's post-processing still runs is dropped, as the key latch means
  // it to be: F7 is pressed again until a shot comes, for 5 s in all.
  QElapsedTimer pressing;
  pressing.start();
  bool shot = false;
  while (!shot && pressing.elapsed() < 5000) {
    s.input->tap("F7");
    shot = s.waitForCacheFiles(3, 700);
  }
  EXPECT_TRUE(shot) << c.name << ": F7 took no shot within 5 s";
  const bool quit = s.program->terminate(SIGTERM, 5000);
  EXPECT_TRUE(quit) << c.name << ": SIGTERM did not end the program within 5 s";
  if (!quit) s.program->kill9();

  if (untouched.isEmpty()) {
    for (const QString& path : thumbnailPaths(oldShot))
      EXPECT_TRUE(isStoredThumbnail(path)) << c.name << ": " << path.toStdString();
  } else {
    EXPECT_EQ(tree(untouched), before) << c.name << ": the program wrote into a store that is not private";
    // Nor was the FIFO, or anything else, replaced by a file of ours.
    for (const QString& entry : before) EXPECT_FALSE(QFileInfo(untouched + "/" + entry).isFile()) << entry.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Store, HostileThumbnails, ::testing::ValuesIn(kThumbnailCases),
                         [](const ::testing::TestParamInfo<ThumbnailCase>& info) { return std::string(info.param.name); });

// Names the program writes to without anyone confirming a replacement: the batch exporter's and
// the save dialog's after a shot, when the name the dialog offered seemed free. A link there,
// pointing nowhere, must not make the program create the file it points to.
namespace {
enum class AtName { Nothing, DanglingLink };
void PrintTo(AtName a, std::ostream* out) { *out << (a == AtName::Nothing ? "Nothing" : "DanglingLink"); }

class SaveNames : public ::testing::TestWithParam<AtName> {
protected:
  void SetUp() override {
    ASSERT_TRUE(s.x.ok());
    // The link points into a folder of its own, so a file created there is easy to tell.
    QDir().mkpath(s.xdg.root() + "/elsewhere");
  }
  // Puts what the case has at path; the link's target, which must stay missing.
  QString plantAt(const QString& path) {
    const QString target = s.xdg.root() + "/elsewhere/" + QFileInfo(path).fileName();
    QDir().mkpath(QFileInfo(path).path());
    if (GetParam() == AtName::DanglingLink) {
      EXPECT_TRUE(QFile::link(target, path));
    }
    return target;
  }
  // After a dangling link: the link stands as it was, nothing is at its target, and the user is
  // told; else the picture is there.
  void expectOutcome(const QString& path, const QString& target) {
    if (GetParam() == AtName::DanglingLink) {
      EXPECT_FALSE(s.waitForWindow("Vellicor", 5000).isNull()) << "no message about the name that was taken";
      EXPECT_TRUE(QFileInfo(path).isSymLink());
      EXPECT_FALSE(QFileInfo::exists(target)) << "written through the link";
      EXPECT_TRUE(QDir(QFileInfo(target).path()).isEmpty());
    } else {
      EXPECT_TRUE(VellicorProcess::waitFor([&] { return !QImage(path).isNull(); }, 5000)) << path.toStdString();
    }
  }
  ProgramSession s;
};
}  // namespace

TEST_P(SaveNames, SaveDialogAfterAShot) {
  const QString home = s.xdg.root() + "/home";
  QDir().mkpath(home);
  s.setEnv("HOME", home);
  s.setPrefs({{"PPFunction", "3"}, {"showcursor", "False"}});
  // The name the dialog offers.
  const QString path = home + "/Screenshot.png";
  const QString target = plantAt(path);
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  s.input->tap("F7");
  ASSERT_FALSE(s.waitForWindow("Save As").isNull()) << s.input->mappedWindowNames().join(", ").toStdString();
  ASSERT_TRUE(s.waitForFocus("Save As", 10000)) << s.input->focusedWindowName().toStdString();
  // The offered name, taken as it is: the dialog sees nothing there to ask about.
  s.input->tap("Return");
  expectOutcome(path, target);
  EXPECT_TRUE(s.quit());
}

TEST_P(SaveNames, BatchExport) {
  ASSERT_TRUE(s.startWindowManager());
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"multisaveformat", "PNGf"}});
  ASSERT_FALSE(plantOldShot(s).isEmpty());
  // The folder dialog opens in the home folder, the one exported to.
  const QString folder = s.xdg.root() + "/exported";
  QDir().mkpath(folder);
  s.setEnv("HOME", folder);
  const QString first = folder + "/Untitled Image1.png";
  const QString target = plantAt(first);
  ASSERT_TRUE(s.start()) << s.program->stderrText().constData();
  // The new shot is chosen in the browser; Shift-click on the old one chooses both.
  s.input->tap("F7");
  const QRect browser = s.waitForWindow("Preview");
  ASSERT_FALSE(browser.isNull());
  // The old shot's thumbnail is the strip's red one.
  QPoint old;
  ASSERT_TRUE(VellicorProcess::waitFor([&] {
    const QImage shown = s.input->grabRoot(browser).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shown.height() && old.isNull(); ++y)
      for (int x = 0; x < qMin(shown.width(), 126) && old.isNull(); ++x)
        if ((shown.pixel(x, y) & 0xffffff) == 0xff0000) old = browser.topLeft() + QPoint(x + 2, y + 2);
    return !old.isNull();
  }));
  ASSERT_TRUE(s.waitForFocus("Preview"));
  s.input->keyDown("Shift_L");
  s.input->click(old.x(), old.y());
  s.input->keyUp("Shift_L");
  s.input->keyDown("Control_L");
  s.input->tap("s");
  s.input->keyUp("Control_L");
  ASSERT_TRUE(s.waitForFocus("Save Multiple Images")) << s.input->mappedWindowNames().join(", ").toStdString();
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForFocus("Choose a folder to save the pictures to."))
      << s.input->mappedWindowNames().join(", ").toStdString();
  s.input->tap("Return");
  expectOutcome(first, target);
  // The second name was free either way.
  EXPECT_TRUE(VellicorProcess::waitFor([&] { return !QImage(folder + "/Untitled Image2.png").isNull(); }, 5000));
  EXPECT_TRUE(s.quit());
}

INSTANTIATE_TEST_SUITE_P(WhatIsAtTheName, SaveNames, ::testing::Values(AtName::Nothing, AtName::DanglingLink),
                         [](const ::testing::TestParamInfo<AtName>& info) {
                           return std::string(info.param == AtName::Nothing ? "Nothing" : "DanglingLink");
                         });

// A user theme whose picture cannot be decoded, chosen in the preferences: the user is told which
// theme could not be used, and the tools window comes up with the built-in one.
namespace {
QByteArray bigEndian32(quint32 v) {
  const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  return QByteArray(bytes, 4);
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
  const QByteArray body = QByteArray(type) + data;
  return bigEndian32(quint32(data.size())) + body +
         bigEndian32(quint32(::crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// A grey PNG of side x side pixels. With rows, its data holds every row (all black), deflated to
// about a thousandth; without, only the header claims that size.
QByteArray greyPng(quint32 side, bool rows) {
  QByteArray header = bigEndian32(side) + bigEndian32(side);
  header += QByteArray("\x08\x00\x00\x00\x00", 5);  // 8 bits of grey, no interlace
  QByteArray data;
  z_stream z{};
  deflateInit(&z, 9);
  const QByteArray row(int(side) + 1, '\0');  // filter byte and pixels
  QByteArray out(1 << 16, '\0');
  const quint32 count = rows ? side : 1;
  for (quint32 y = 0; y < count; ++y) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
    z.avail_in = uInt(row.size());
    const int flush = y + 1 == count ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = uInt(out.size());
      deflate(&z, flush);
      data.append(out.constData(), out.size() - int(z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", data) +
         pngChunk("IEND", QByteArray());
}

struct ThemePictureCase {
  const char* name;
  quint32 side;
  bool rows;
};
void PrintTo(const ThemePictureCase& c, std::ostream* out) { *out << c.name; }

const ThemePictureCase kThemePictures[] = {{"Bomb30000", 30000, true}, {"Header65535", 65535, false}};

class UndecodableThemePicture : public ::testing::TestWithParam<ThemePictureCase> {};
}  // namespace

TEST_P(UndecodableThemePicture, ToolsWindowShowsTheBuiltInTheme) {
  const ThemePictureCase& c = GetParam();
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  ASSERT_TRUE(s.startWindowManager());
  const QString folder = s.xdg.supportFolder() + "/Themes/Bad";
  QDir().mkpath(folder);
  {
    QFile data(folder + "/themedata.txt");
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("ThemeName = \"Bad\";\nThemePicture = \"face.png\";\nButtonScreen = \"10,10,50,50\";\n");
    QFile picture(folder + "/face.png");
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    ASSERT_GT(picture.write(greyPng(c.side, c.rows)), 0);
  }
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"theme", "Bad"}});
  ASSERT_TRUE(s.start()) << c.name << ": " << s.program->stderrText().constData();
  // Told at once, naming the theme.
  EXPECT_TRUE(s.waitForLog("Theme Bad: its picture cannot be read; using Ice instead.", 1, 5000)) << c.name;
  ASSERT_FALSE(s.waitForWindow("Vellicor", 5000).isNull()) << c.name << ": no message about the theme";
  ASSERT_TRUE(s.waitForFocus("Vellicor")) << c.name << ": the message did not take the keyboard";
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForNoWindow("Vellicor", 5000));
  s.input->tap("F8");
  // The built-in theme's picture is 500 x 215.
  const QRect tools = s.waitForWindow("Vellicor Tools", 5000);
  EXPECT_EQ(tools.size(), QSize(500, 215)) << c.name << ": the tools window did not show with the built-in theme";
  s.input->tap("Escape");
  EXPECT_TRUE(s.quit());
  // The choice follows what is shown, so the next start does not stumble again.
  EXPECT_EQ(s.savedPref("theme"), QByteArray("Ice"));
}

INSTANTIATE_TEST_SUITE_P(Pictures, UndecodableThemePicture, ::testing::ValuesIn(kThemePictures),
                         [](const ::testing::TestParamInfo<ThemePictureCase>& info) { return std::string(info.param.name); });

// Things at the program's own file names, and states it waits in, that once let it write where
// it must not, ignore a quit signal, or die: each case plants its thing, brings the program to
// the state, and checks what is left on disk and that the program answers.
namespace {
// A quit signal ends the program within this, whatever it is waiting for.
constexpr int kQuitLimitMs = 3000;

// Root reads every file: the program runs as another user, owning its folders, so a file it may
// not read is one it cannot read.
bool runAsAnotherUser(ProgramSession& s) {
  if (::geteuid() != 0) return true;
  if (!UnprivilegedChild::GiveTree(s.xdg.root(), kOtherUser)) return false;
  s.program->setChildSetup(UnprivilegedChild::Dropping(kOtherUser));
  return true;
}

// The program ended by itself, through its Quit (which takes the crash marker away), with status
// (0, or 1 for a start that failed) and, in the build with the sanitizers, without a report.
::testing::AssertionResult quitCleanly(ProgramSession& s, int limitMs, int sig = SIGTERM, int status = 0) {
  QElapsedTimer clock;
  clock.start();
  if (!s.program->terminate(sig, limitMs)) {
    s.program->kill9();
    return ::testing::AssertionFailure() << "still running " << limitMs << " ms after signal " << sig;
  }
  const QByteArray report = s.program->sanitizerReport();
  if (!report.isEmpty()) return ::testing::AssertionFailure() << "the sanitizers reported:\n" << report.constData();
  if (s.program->exitCode() != status)
    return ::testing::AssertionFailure() << "ended with status " << s.program->exitCode();
  if (QFileInfo::exists(s.xdg.supportFolder() + "/pidfile"))
    return ::testing::AssertionFailure() << "ended after " << clock.elapsed() << " ms without quitting cleanly";
  return ::testing::AssertionSuccess();
}

// Keeps pressing key until a window with this title maps, for up to 20 s (start-up may still run
// and logs nothing to wait on); false when the program ended or nothing came.
bool pressUntilWindow(ProgramSession& s, const char* key, const QString& title) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 20000 && s.program->running()) {
    s.input->tap(key);
    if (!s.waitForWindow(title, 1000).isNull()) return true;
  }
  return false;
}

// A crash log that is not a file that could be read.
struct CrashLogCase {
  const char* name;
  void (*plant)(const QString& path);
};
void PrintTo(const CrashLogCase& c, std::ostream* out) { *out << c.name; }

const CrashLogCase kCrashLogs[] = {
    {"Fifo", [](const QString& path) { plant(path, Kind::Fifo); }},
    {"LinkToZero", [](const QString& path) { plant(path, Kind::LinkToZero); }},
    {"Folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path + "/inside")); }},
    {"Unreadable",
     [](const QString& path) {
       QFile f(path);
       ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       f.write("a log nobody may read\n");
       f.close();
       ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
     }},
};

class CrashLogNotAFile : public ::testing::TestWithParam<CrashLogCase> {};
}  // namespace

TEST_P(CrashLogNotAFile, NoReporterAndTheThingIsSetAside) {
  const CrashLogCase& c = GetParam();
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  s.setPrefs({{"PPFunction", "0"}});
  c.plant(logPath(s));
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_TRUE(runAsAnotherUser(s));
  ASSERT_TRUE(s.start()) << c.name << ": " << s.program->stderrText().constData();
  // The reporter would show during start-up, before the tools window can.
  ASSERT_FALSE(s.tapUntilWindow("F8", "Vellicor Tools").isNull()) << c.name;
  EXPECT_TRUE(s.input->windowGeometry(QStringLiteral("Report Crash")).isNull())
      << c.name << ": the crash reporter opened for a log that could not be read";
  // Set aside: the run's own log took its place.
  const QFileInfo log(logPath(s));
  EXPECT_TRUE(log.isFile() && !log.isSymLink()) << c.name;
  s.input->tap("Escape");
  EXPECT_TRUE(quitCleanly(s, 10000)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(AtCrashLog, CrashLogNotAFile, ::testing::ValuesIn(kCrashLogs),
                         [](const ::testing::TestParamInfo<CrashLogCase>& info) { return std::string(info.param.name); });

// A quit signal while the program waits for the user in a loop of its own, or records: it ends
// at once and cleanly, frees nothing still in use (the run with the sanitizers shows it), and
// leaves no frame of a recording nobody saved.
namespace {
// From the tools window's movie area to a recording, in memory or in "Movie Cache", of the stored
// region.
bool startRecording(ProgramSession& s, bool onDisk, const Rect& region = Rect(200, 150, 320, 240));
// The recording's result window, after F8 ended the recording.
bool stopRecording(ProgramSession& s);
QString movieCache(const ProgramSession& s) { return s.xdg.supportFolder() + "/Movie Cache"; }

struct WaitingState {
  const char* name;
  // Brings the program there; false when it did not get there.
  bool (*reach)(ProgramSession& s);
  // What it ends with: a start that failed says so, whatever ended its message.
  int status = 0;
};
void PrintTo(const WaitingState& c, std::ostream* out) { *out << c.name; }

const WaitingState kWaitingStates[] = {
    {"WindowPick",
     [](ProgramSession& s) {
       if (!s.start()) return false;
       s.input->keyDown("Shift_L");
       s.input->tap("F6");
       s.input->keyUp("Shift_L");
       // The picker holds the keyboard while it waits for the click.
       return s.waitForLog("HandleKeyPress: 5") &&
              VellicorProcess::waitFor([&] { return s.input->keyboardGrabbedByOther(); });
     }},
    {"StartupMessage",
     [](ProgramSession& s) {
       // A file where the image cache folder goes: start-up says so and waits for the click.
       QFile blocker(s.cacheFolder());
       if (!blocker.open(QIODevice::WriteOnly)) return false;
       blocker.close();
       return s.program->start() && !s.waitForWindow(QStringLiteral("Vellicor"), 20000).isNull();
     },
     1},
    {"Recording", [](ProgramSession& s) { return startRecording(s, false); }},
    {"RecordingIntoMovieCache",
     [](ProgramSession& s) {
       return startRecording(s, true) &&
              VellicorProcess::waitFor([&] { return QFileInfo::exists(movieCache(s) + "/0001.pict"); });
     }},
    {"ResultWindowOfARecording", [](ProgramSession& s) { return startRecording(s, true) && stopRecording(s); }},
    {"SaveQuestionOfARecording",
     [](ProgramSession& s) {
       if (!startRecording(s, true) || !stopRecording(s)) return false;
       // Closing the window with an unsaved recording asks first.
       s.input->keyDown("Control_L");
       s.input->tap("w");
       s.input->keyUp("Control_L");
       return VellicorProcess::waitFor([&] {
         return s.input->focusedWindowName() == QStringLiteral("Vellicor") &&
                !s.input->windowGeometry(QStringLiteral("Finished Movie")).isNull();
       });
     }},
    {"HotKeysSaveDialog",
     [](ProgramSession& s) {
       // After a shot, the save dialog: it opens inside the hot-key monitor's key handling.
       s.setPrefs({{"PPFunction", "3"}, {"showcursor", "False"}});
       if (!s.start()) return false;
       s.input->tap("F7");
       return s.waitForLog("HandleKeyPress: 2") && !s.waitForWindow(QStringLiteral("Save As")).isNull();
     }},
    {"ReplaceQuestionOfASaveAfterAShot",
     [](ProgramSession& s) {
       // A bare name typed into the save dialog whose ".png" name is taken: the question that
       // follows waits for the user inside the hot-key monitor's key handling.
       const QString home = s.xdg.root() + "/home";
       QFile taken(home + "/taken.png");
       if (!QDir().mkpath(home) || !taken.open(QIODevice::WriteOnly) || taken.write("keep") != 4) return false;
       taken.close();
       s.setEnv("HOME", home);
       s.setPrefs({{"PPFunction", "3"}, {"showcursor", "False"}});
       if (!s.start()) return false;
       s.input->tap("F7");
       if (!s.waitForLog("HandleKeyPress: 2") || s.waitForWindow(QStringLiteral("Save As")).isNull() ||
           !s.waitForFocus(QStringLiteral("Save As")))
         return false;
       s.type(QStringLiteral("taken"));
       s.input->tap("Return");
       return s.waitForNoWindow(QStringLiteral("Save As")) && s.waitForFocus(QStringLiteral("Vellicor"));
     }},
    {"HotKeysPrintDialog",
     [](ProgramSession& s) {
       s.setPrefs({{"PPFunction", "2"}, {"showcursor", "False"}});
       if (!s.start()) return false;
       s.input->tap("F7");
       return s.waitForLog("HandleKeyPress: 2") && !s.waitForWindow(QStringLiteral("Print")).isNull();
     }},
    {"HotKeysRegionOverlay",
     [](ProgramSession& s) {
       // The region shot's overlay waits for the drag in a loop opened by the hot key.
       if (!s.start()) return false;
       s.input->tap("F6");
       return s.waitForLog("HandleKeyPress: 3") && s.waitForOverlay();
     }},
    {"HotKeysFailureBox",
     [](ProgramSession& s) {
       // An image cache the user may not write in: the shot cannot be stored, and a box says so
       // from inside the hot-key monitor's key handling.
       if (!QDir().mkpath(s.cacheFolder()) || !runAsAnotherUser(s)) return false;
       if (::chmod(QFile::encodeName(s.cacheFolder()).constData(), 0555) != 0) return false;
       if (!s.start()) return false;
       return pressUntilWindow(s, "F7", QStringLiteral("Vellicor")) && s.waitForLog("HandleKeyPress: 2");
     }},
};

class QuitSignalWhileWaiting : public ::testing::TestWithParam<WaitingState> {};

// The frame files still in "Movie Cache".
QStringList framesLeft(const ProgramSession& s) {
  return QDir(movieCache(s)).entryList({QStringLiteral("*.pict")}, QDir::Files | QDir::System | QDir::Hidden);
}
}  // namespace

TEST_P(QuitSignalWhileWaiting, EndsTheProgramAtOnce) {
  const WaitingState& c = GetParam();
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  s.setPrefs({{"PPFunction", "0"}});
  ASSERT_TRUE(c.reach(s)) << c.name << ": " << s.input->mappedWindowNames().join(", ").toStdString() << "\n"
                          << s.program->stderrText().right(3000).constData();
  EXPECT_TRUE(quitCleanly(s, kQuitLimitMs, SIGTERM, c.status)) << c.name;
  // The screen's pictures of a recording nobody saved do not stay on disk until the next start.
  EXPECT_EQ(framesLeft(s), QStringList()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(States, QuitSignalWhileWaiting, ::testing::ValuesIn(kWaitingStates),
                         [](const ::testing::TestParamInfo<WaitingState>& info) { return std::string(info.param.name); });

// A quit signal while a movie is being written: the user asked for the movie, so it is written
// whole first, then the program ends cleanly and the recording's frames go.
TEST(QuitSignalWhileWritingAMovie, TheMovieIsWrittenWholeAndThenTheProgramEnds) {
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  const QString home = s.xdg.root() + "/home";
  ASSERT_TRUE(QDir().mkpath(home));
  s.setEnv("HOME", home);
  // The whole screen, so that writing takes a while.
  ASSERT_TRUE(startRecording(s, true, Rect(0, 0, 1280, 1024)));
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return QFileInfo::exists(movieCache(s) + "/0045.pict"); }, 30000));
  ASSERT_TRUE(stopRecording(s));
  // Save, and the offered name in the home folder.
  s.input->tap("Return");
  ASSERT_FALSE(s.waitForWindow(QStringLiteral("Save As")).isNull());
  ASSERT_TRUE(s.waitForFocus(QStringLiteral("Save As")));
  s.input->tap("Return");
  ASSERT_TRUE(s.waitForLog("recMovie::ProcessFrames()"));
  ASSERT_TRUE(s.program->terminate(SIGTERM, 120000)) << "still running two minutes after the signal";
  EXPECT_EQ(s.program->sanitizerReport(), QByteArray());
  EXPECT_EQ(s.program->exitCode(), 0);
  EXPECT_FALSE(QFileInfo::exists(s.xdg.supportFolder() + "/pidfile")) << "did not quit cleanly";
  // The signal came while the frames were being written. A clean quit moved the log to the Trash.
  QFile log(s.xdg.trashFiles() + "/crash.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = log.readAll().split('\n');
  const qsizetype began = lines.indexOf("recMovie::ProcessFrames()");
  const qsizetype quit = lines.indexOf("Quit requested");
  const qsizetype ended = lines.indexOf("~recMovie::ProcessFrames()");
  ASSERT_TRUE(began >= 0 && quit > began && ended > quit)
      << "the signal did not come during the writing; the log ends:\n"
      << lines.mid(std::max<qsizetype>(0, lines.size() - 20)).join("\n").constData();
  // Every frame recorded is in the saved movie, as another reader counts them.
  int recorded = -1;
  for (const QByteArray& line : lines)
    if (line.startsWith("NumberFrames = ")) recorded = line.mid(15).toInt();
  ASSERT_GT(recorded, 0);
  QProcess ffprobe;
  ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                            "stream=nb_read_frames", "-of", "csv=p=0", home + "/Screen Movie.mov"});
  ASSERT_TRUE(ffprobe.waitForFinished(60000));
  EXPECT_EQ(ffprobe.readAllStandardOutput().trimmed().toInt(), recorded);
  EXPECT_EQ(framesLeft(s), QStringList());
}

// Under a file-size limit (ulimit -f) a shot cannot be written: the user is told, as on a full
// disk, and the program goes on.
TEST(FileSizeLimitRun, AShotTooLargeIsReportedAndTheProgramGoesOn) {
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}});
  // Below any full-screen picture; the crash log soon outgrows it too, so nothing is waited on in it.
  s.program->setChildSetup([] {
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  ASSERT_TRUE(s.program->start());
  ASSERT_TRUE(pressUntilWindow(s, "F7", QStringLiteral("Vellicor")))
      << "no message about the shot; " << (s.program->running() ? "still running" : "the program ended");
  EXPECT_TRUE(s.program->running());
  EXPECT_TRUE(s.cacheFiles().isEmpty()) << "a cut-off picture was kept";
  EXPECT_TRUE(quitCleanly(s, 10000));
}

// Links at names the program writes: its own stored files are replaced as files, and a link at
// the name the user saves to is asked about and then replaced itself. The file a link names is
// never written.
namespace {
struct LinkCase {
  const char* name;
  // Where the link goes.
  QString (*path)(const ProgramSession& s);
  // The link names a file of the user's (holding these bytes), or nothing when empty.
  QByteArray usersFile;
  // Makes the program write at the name; false when it did not get there.
  bool (*act)(ProgramSession& s);
  // After the act (and a quit): the name holds what the program wrote, as a file of its own.
  bool (*written)(const ProgramSession& s, const QString& path);
};
void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

QString saveHome(const ProgramSession& s) { return s.xdg.root() + "/home"; }

// The user's preferences, as the program would keep them.
QByteArray prefsBytes(const ProgramSession& s) {
  QFile f(prefsPath(s));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const LinkCase kLinkCases[] = {
    {"IndexLinkedToAUsersFile", indexPath, QByteArray("the user's notes\n"),
     [](ProgramSession& s) {
       if (!s.start()) return false;
       s.input->tap("F7");
       return s.waitForCacheFiles(1) && s.waitForLog("HandleKeyPress: 2");
     },
     [](const ProgramSession& s, const QString&) {
       return VellicorProcess::waitFor(
           [&] { return s.picdata().contains(QFile::encodeName(s.cacheFolder() + "/" + s.cacheFiles().value(0))); },
           5000);
     }},
    {"PrefsLinkedToAUsersFile", prefsPath, QByteArray(),  // the link names a copy of the prefs
     [](ProgramSession& s) { return s.start(); },
     [](const ProgramSession& s, const QString&) { return s.savedPref("FadeDelay") == "7"; }},
    {"DanglingLinkAtTheSaveName",
     [](const ProgramSession& s) { return saveHome(s) + "/Saved Screenshot.png"; }, QByteArray(),
     [](ProgramSession& s) {
       s.setEnv("HOME", saveHome(s));
       if (!s.start()) return false;
       s.input->tap("F7");
       if (s.waitForWindow("Preview").isNull() || !s.waitForFocus("Preview")) return false;
       s.input->keyDown("Control_L");
       s.input->tap("s");
       s.input->keyUp("Control_L");
       if (!s.waitForFocus("Save As")) return false;
       // The offered name, where the link is: the program asks before replacing it.
       s.input->tap("Return");
       if (s.waitForWindow("Vellicor", 5000).isNull() || !s.waitForFocus("Vellicor")) return false;
       s.input->tap("y");
       // Written before the quit.
       const QString name = saveHome(s) + "/Saved Screenshot.png";
       return s.waitForNoWindow("Vellicor") &&
              VellicorProcess::waitFor([&] { return !QImage(name, "PNG").isNull(); }, 5000);
     },
     [](const ProgramSession&, const QString& path) { return !QImage(path, "PNG").isNull(); }},
};

class LinkAtAWrittenName : public ::testing::TestWithParam<LinkCase> {};
}  // namespace

TEST_P(LinkAtAWrittenName, TheLinkIsReplacedAndItsTargetUntouched) {
  const LinkCase& c = GetParam();
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  ASSERT_TRUE(s.startWindowManager());
  s.setPrefs({{"PPFunction", "1"}, {"showcursor", "False"}, {"FadeDelay", "7"}, {"exportFormat", "PNGf"}});
  const QString path = c.path(s);
  const QString target = s.xdg.root() + "/elsewhere/" + QFileInfo(path).fileName();
  QDir().mkpath(QFileInfo(target).path());
  QDir().mkpath(QFileInfo(path).path());
  // The prefs case links to the user's own copy of them, so the program starts with them.
  const QByteArray usersBytes = c.usersFile.isEmpty() && path == prefsPath(s) ? prefsBytes(s) : c.usersFile;
  if (!usersBytes.isEmpty()) {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(usersBytes), usersBytes.size());
  }
  QFile::remove(path);
  ASSERT_TRUE(QFile::link(target, path));

  ASSERT_TRUE(c.act(s)) << c.name << ": " << s.input->mappedWindowNames().join(", ").toStdString() << "\n"
                        << s.log().right(2000).constData();
  ASSERT_TRUE(s.quit()) << c.name;
  EXPECT_TRUE(c.written(s, path)) << c.name;
  EXPECT_FALSE(QFileInfo(path).isSymLink()) << c.name << ": the link is still there";
  if (usersBytes.isEmpty()) {
    EXPECT_FALSE(QFileInfo::exists(target)) << c.name << ": written through the link";
  } else {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), usersBytes) << c.name << ": the user's file was written through the link";
  }
}

INSTANTIATE_TEST_SUITE_P(Names, LinkAtAWrittenName, ::testing::ValuesIn(kLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// A "Movie Cache" in the scratch folder that is not private: the recording does not start, the
// user is told, the set-up window stays, and nothing is written, emptied or removed there.
namespace {
struct MovieCacheCase {
  const char* name;
  uid_t owner;  // 0: the user running the program
  mode_t mode;
};
void PrintTo(const MovieCacheCase& c, std::ostream* out) { *out << c.name; }

const MovieCacheCase kMovieCaches[] = {{"AnotherUsers", kOtherUser, 0777}, {"OwnOpenToAll", 0, 0777}};

class ForeignMovieCache : public ::testing::TestWithParam<MovieCacheCase> {};
}  // namespace

TEST_P(ForeignMovieCache, RecordingIsRefusedAndTheFolderUntouched) {
  const MovieCacheCase& c = GetParam();
  if (c.owner != 0 && ::geteuid() != 0)
    GTEST_SKIP() << "needs root to give a folder to another user; the own folder open to all is tested";
  ProgramSession s;
  ASSERT_TRUE(s.x.ok());
  // A shared scratch folder, as /tmp is.
  const QString scratch = s.xdg.root() + "/shared";
  const QString cache = scratch + "/Movie Cache";
  ASSERT_TRUE(QDir().mkpath(cache));
  ASSERT_EQ(::chmod(QFile::encodeName(scratch).constData(), 01777), 0);
  {
    // A frame an earlier recording of the other user left: not ours to remove.
    QFile f(cache + "/0000.pict");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const uid_t owner = c.owner != 0 ? c.owner : ::geteuid();
  ASSERT_TRUE(UnprivilegedChild::GiveTree(cache, owner));
  ASSERT_EQ(::chmod(QFile::encodeName(cache).constData(), c.mode), 0);
  const QStringList before = tree(cache);
  const Rect region(200, 150, 320, 240);
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"},
              {"movieregion", region.Serialize()}, {"scratchfolder", QFile::encodeName(scratch)}});
  ASSERT_TRUE(s.start()) << c.name << ": " << s.program->stderrText().constData();

  s.input->moveTo(5, 5);
  const QRect setup = MovieRunSteps::openMovieSetup(s, MovieRunSteps::ToolsWindow::NotAwaited);
  ASSERT_FALSE(setup.isNull());
  MovieRunSteps::pressStartOnDisk(s, setup);

  EXPECT_FALSE(s.waitForWindow(QStringLiteral("Vellicor"), 10000).isNull()) << c.name << ": no message";
  EXPECT_FALSE(s.input->windowGeometry(QStringLiteral("Movie Capture")).isNull()) << c.name << ": the set-up window closed";
  EXPECT_EQ(s.countLog(" -- FrameSeries.Constructor()"), 0) << c.name << ": a recording started";
  EXPECT_EQ(tree(cache), before) << c.name;
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(cache).constData(), &st), 0);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
  EXPECT_TRUE(s.quit()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(ScratchFolder, ForeignMovieCache, ::testing::ValuesIn(kMovieCaches),
                         [](const ::testing::TestParamInfo<MovieCacheCase>& info) { return std::string(info.param.name); });

namespace {
bool startRecording(ProgramSession& s, bool onDisk, const Rect& region) {
  s.setPrefs({{"PPFunction", "0"}, {"showcursor", "False"}, {"MovieFollowMouse", "False"},
              {"movieregion", region.Serialize()}});
  return bool(MovieRunSteps::startRecording(
      s, onDisk ? MovieRunSteps::FrameStore::OnDisk : MovieRunSteps::FrameStore::InMemory,
      MovieRunSteps::ToolsWindow::NotAwaited));
}

bool stopRecording(ProgramSession& s) {
  // Some frames first, so there is a recording to lose.
  if (!VellicorProcess::waitFor([&] { return QFileInfo::exists(movieCache(s) + "/0002.pict"); })) return false;
  return s.tapUntilLogged("F8", " -- MovieManager.stopRecordingMovie()") &&
         !s.waitForWindow(QStringLiteral("Finished Movie")).isNull() && s.waitForFocus(QStringLiteral("Finished Movie"));
}
}  // namespace
