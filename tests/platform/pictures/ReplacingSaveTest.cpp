// Saving over a picture the user chose to replace, when the file system fails one of the last
// steps: the sync that puts the bytes on the disk, the close (where a network disk reports a
// failed write) or the rename over the old file. The save is reported as failed and the old
// picture stays as it was, with nothing left beside it.
//
// The failures are made by the file system calls themselves: this test program defines fsync,
// fdatasync, close and the rename calls, which every library in it (Qt's included) then calls.
// They fail with EIO for files in one folder while a test asks; otherwise they pass the call on.
#include "platform/dialogs/MessageBoxes.h"
#include "platform/pictures/PictureExport.h"
#include "platform/pictures/QTGraphicsExporter.h"
#include "support/UnprivilegedChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
enum class Step { None, Sync, Close, Rename };
std::atomic<Step> failing{Step::None};
// The folder whose files fail, canonical, with a closing slash.
QByteArray failingFolder;

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool pathFails(Step step, const char* path) {
  return failing.load() == step && path && QByteArray(path).startsWith(failingFolder);
}

bool descriptorFails(Step step, int fd) {
  if (failing.load() != step) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return pathFails(step, target);
}
}  // namespace

extern "C" {
int fsync(int fd) {
  if (descriptorFails(Step::Sync, fd)) return errno = EIO, -1;
  static const auto next = real<int (*)(int)>("fsync");
  return next(fd);
}
int fdatasync(int fd) {
  if (descriptorFails(Step::Sync, fd)) return errno = EIO, -1;
  static const auto next = real<int (*)(int)>("fdatasync");
  return next(fd);
}
// As on a network disk: the descriptor is closed, and the close reports the lost write.
int close(int fd) {
  const bool fails = descriptorFails(Step::Close, fd);
  static const auto next = real<int (*)(int)>("close");
  const int result = next(fd);
  if (fails) return errno = EIO, -1;
  return result;
}
int rename(const char* from, const char* to) {
  if (pathFails(Step::Rename, to)) return errno = EIO, -1;
  static const auto next = real<int (*)(const char*, const char*)>("rename");
  return next(from, to);
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
  if (pathFails(Step::Rename, to)) return errno = EIO, -1;
  static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
  return next(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  if (pathFails(Step::Rename, to)) return errno = EIO, -1;
  static const auto next = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  return next(fromDir, from, toDir, to, flags);
}
}

namespace {
// The step fails for files in folder while the object lives.
class FailingStep {
public:
  FailingStep(Step step, const QString& folder) {
    failingFolder = QFile::encodeName(QFileInfo(folder).canonicalFilePath()) + '/';
    failing = step;
  }
  ~FailingStep() { failing = Step::None; }
  FailingStep(const FailingStep&) = delete;
  FailingStep& operator=(const FailingStep&) = delete;
};

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QImage picture(int w, int h, int seed) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 13 + seed) & 255, (y * 29 + seed) & 255, (x * y) & 255));
  return img;
}

// The two ways a picture is saved over one the user chose to replace: the browser's Save and the
// save dialog after a shot. Each returns whether it said the picture was saved, and why not.
struct Saver {
  const char* name;
  bool (*save)(const QString& path, const QImage& picture, QString* why);
};

bool browserSave(const QString& path, const QImage& picture, QString* why) {
  auto exporter = GetQTGraphicsExporter(QStringLiteral("PNGf"));
  const bool saved = exporter->SavePicture(path, picture);
  *why = exporter->ErrorString();
  return saved;
}

bool saveAfterShot(const QString& path, const QImage& picture, QString* why) {
  QStringList boxes;
  MessageBoxes::SetHandler([&](const QString& text) { boxes << text; });
  PictureExport::SetHandler([&](const QString&) { return path; });
  const bool saved = PictureExport::ExportPicture(picture);
  PictureExport::SetHandler({});
  MessageBoxes::SetHandler({});
  *why = boxes.join(QLatin1Char('|'));
  // Told exactly when it failed.
  if (boxes.size() != (saved ? 0 : 1)) ADD_FAILURE() << "messages: " << why->toStdString();
  return saved;
}

const Saver kSavers[] = {{"the browser's Save", browserSave}, {"the save dialog after a shot", saveAfterShot}};

const struct {
  Step step;
  const char* name;
} kSteps[] = {{Step::Sync, "sync"}, {Step::Close, "close"}, {Step::Rename, "rename"}};
}  // namespace

TEST(ReplacingSave, AFailedLastStepIsReportedAndKeepsTheOldPicture) {
  for (const Saver& saver : kSavers)
    for (const auto& step : kSteps) {
      SCOPED_TRACE(std::string(saver.name) + ", failing " + step.name);
      QTemporaryDir dir;
      const QString folder = QFileInfo(dir.path()).canonicalFilePath();
      const QString path = folder + QStringLiteral("/Screenshot.png");
      const QImage old = picture(20, 10, 1);
      ASSERT_TRUE(old.save(path, "PNG"));
      const QByteArray before = fileBytes(path);
      const QImage replacement = picture(40, 30, 2);
      QString why;
      bool saved = true;
      {
        FailingStep fault(step.step, folder);
        saved = saver.save(path, replacement, &why);
      }
      EXPECT_FALSE(saved) << "reported as saved";
      EXPECT_TRUE(why.contains(QString::fromLocal8Bit(std::strerror(EIO)))) << why.toStdString();
      EXPECT_EQ(fileBytes(path), before) << "the old picture changed";
      EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Screenshot.png"});

      // With the file system well again the same save replaces the picture.
      ASSERT_TRUE(saver.save(path, replacement, &why)) << why.toStdString();
      EXPECT_EQ(QImage(path, "PNG").convertToFormat(QImage::Format_RGB32), replacement);
      EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Screenshot.png"});
    }
}

// A picture saved under a new name whose sync or close fails: reported as not saved, and no file
// that may be cut off is left under the name.
TEST(ReplacingSave, ANewPictureWhoseLastStepFailsIsReportedAndLeavesNoFile) {
  const auto browserSaveNew = [](const QString& path, const QImage& picture, QString* why) {
    auto exporter = GetQTGraphicsExporter(QStringLiteral("PNGf"));
    const bool saved = exporter->SavePicture(path, picture, QTGraphicsExporter::Write::NewOnly);
    *why = exporter->ErrorString();
    return saved;
  };
  const Saver savers[] = {{"a new file of the browser's", browserSaveNew},
                          {"a new name in the save dialog after a shot", saveAfterShot}};
  for (const Saver& saver : savers)
    for (const auto& step : kSteps) {
      if (step.step == Step::Rename) continue;  // a new file is made in place
      SCOPED_TRACE(std::string(saver.name) + ", failing " + step.name);
      QTemporaryDir dir;
      const QString folder = QFileInfo(dir.path()).canonicalFilePath();
      const QString path = folder + QStringLiteral("/Screenshot.png");
      QString why;
      bool saved = true;
      {
        FailingStep fault(step.step, folder);
        saved = saver.save(path, picture(40, 30, 2), &why);
      }
      EXPECT_FALSE(saved) << "reported as saved";
      EXPECT_TRUE(why.contains(QString::fromLocal8Bit(std::strerror(EIO)))) << why.toStdString();
      EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    }
}

// The replaced picture keeps who may read it: a private picture stays private.
TEST(ReplacingSave, TheNewPictureKeepsTheOldOnesPermissions) {
  for (const Saver& saver : kSavers) {
    SCOPED_TRACE(saver.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Screenshot.png"));
    ASSERT_TRUE(picture(20, 10, 1).save(path, "PNG"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    QString why;
    ASSERT_TRUE(saver.save(path, picture(30, 20, 3), &why)) << why.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QImage(path, "PNG").size(), QSize(30, 20));
  }
}

// A real folder that refuses the rename: a shared folder with the sticky bit, where the old
// picture belongs to another user. Writing the new file beside it works; replacing it does not.
TEST(ReplacingSave, AFolderThatRefusesTheRenameFailsTheSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the old picture to another user";
  QTemporaryDir dir;
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const QString shared = dir.filePath(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkdir(shared));
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  // Targa: written by our own code, so the child loads no image plug-in.
  const QString path = shared + QStringLiteral("/Screenshot.tga");
  auto exporter = GetQTGraphicsExporter(QStringLiteral("TPIC"));
  ASSERT_TRUE(exporter->SavePicture(path, picture(20, 10, 1)));
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);  // writable, yet not theirs to replace
  const QByteArray before = fileBytes(path);
  const QImage replacement = picture(40, 30, 2);
  enum { kRefused = 0, kReportedSaved = 1, kNoReason = 2 };
  const int result = UnprivilegedChild::Run([&] {
    const bool saved = exporter->SavePicture(path, replacement);
    if (saved) return int(kReportedSaved);
    return exporter->ErrorString().isEmpty() ? int(kNoReason) : int(kRefused);
  });
  ASSERT_NE(result, UnprivilegedChild::kCouldNotDrop);
  EXPECT_EQ(result, int(kRefused));
  EXPECT_EQ(fileBytes(path), before);
  EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Screenshot.tga"});
}
