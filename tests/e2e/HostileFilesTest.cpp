#include "support/ProgramSession.h"

#include "platform/PictureFile.h"
#include "shell/VectorStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>
#include <sys/stat.h>

// Stored files that are not what they should be, in place before start: the program still
// starts, takes a shot on F7, quits on SIGTERM, and keeps the good data it had.
namespace {
enum class Kind { Fifo, LinkToZero, ZeroBytes50MB };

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
    case Kind::ZeroBytes50MB: {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_TRUE(f.resize(50LL * 1024 * 1024));
      break;
    }
  }
}

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Fifo: return "fifo";
    case Kind::LinkToZero: return "link to /dev/zero";
    case Kind::ZeroBytes50MB: return "50 MB of zero bytes";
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
  // A shot from before, listed in the index.
  QDir().mkpath(s.cacheFolder());
  const QString oldShot = s.cacheFolder() + "/03000000000.pict";
  QImage picture(20, 10, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(PictureFile::Write(picture, oldShot));
  VectorStorage record;
  for (const QByteArray& v : {QByteArray("3000000000"), QByteArray("1"), QByteArray("2"), QByteArray("False"),
                              QFile::encodeName(oldShot), QByteArray("False"), QByteArray("0"), QByteArray("x")})
    record.Append(v);
  VectorStorage index;
  index.Append(record.GetVString());
  {
    QFile f(indexPath(s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(index.GetVString());
  }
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
  static const char* kinds[] = {"Fifo", "LinkToZero", "ZeroBytes"};
  return std::string(std::get<0>(info.param).name) + "_" + kinds[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(EveryStoredFile, HostileFiles,
                         ::testing::Combine(::testing::ValuesIn(kBadFiles), ::testing::ValuesIn(kKinds)), caseName);
