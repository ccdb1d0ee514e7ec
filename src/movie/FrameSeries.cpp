#include "movie/FrameSeries.h"

#include "movie/FrameFile.h"
#include "movie/FrameFileWriter.h"
#include "movie/PackedFrames.h"
#include "platform/ValueText.h"
#include "shell/App.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

int64_t FrameSeries::MemoryBound = int64_t(1) << 30;

namespace {
void log(const QString& text) { RunTools::DebugWrite(text); }

QString movieCacheIn(const QString& location) {
  return QDir::cleanPath(QDir(location).absoluteFilePath(QStringLiteral("Movie Cache")));
}

// Another user could otherwise read the frames, or replace and delete them under the recording.
// Named as what stands at the name, as lstat (or fstat of the held folder) told it.
QString notPrivateText(const QString& path, const struct stat& st) {
  QString what = QStringLiteral("special file");
  if (S_ISDIR(st.st_mode)) what = QStringLiteral("folder");
  else if (S_ISLNK(st.st_mode)) what = QStringLiteral("link");
  else if (S_ISREG(st.st_mode)) what = QStringLiteral("file");
  else if (S_ISFIFO(st.st_mode)) what = QStringLiteral("named pipe");
  // Only a folder of the user's own is refused for its permissions.
  const bool others = S_ISDIR(st.st_mode) && !HeldFolder::IsAnotherUsers(st);
  const QString why = others ? QStringLiteral("can be changed by others") : QStringLiteral("belongs to another user");
  return QStringLiteral("The %1 \"%2\" %3, so the frames of a recording cannot be kept there. Choose another "
                        "scratch folder in the preferences, or record in memory.")
      .arg(what, QDir::toNativeSeparators(path), why);
}

// The same for a folder that is held open.
QString notPrivateText(const QString& path, const HeldFolder& folder) {
  struct stat st {};
  if (::fstat(folder.Descriptor(), &st) != 0) st.st_mode = S_IFDIR;
  return notPrivateText(path, st);
}

QString writeFailure(const QString& why) {
  return QStringLiteral("a frame could not be written in \"Movie Cache\": %1.").arg(why);
}
}  // namespace

FrameSeries::FrameSeries(bool useHD) : UseHD(useHD) {
  log(QStringLiteral(" -- FrameSeries.Constructor()"));
  if (UseHD) {
    PrepareScratchFolder();
    writer_ = std::make_unique<FrameFileWriter>(folder_);
  } else {
    packed_ = std::make_unique<PackedFrames>(MemoryBound);
  }
}

FrameSeries::~FrameSeries() { Cleanup(QStringLiteral("FrameSeries.Destructor")); }

QString FrameSeries::FrameFileName(int32_t n) {
  return QStringLiteral("%1.pict").arg(n, 4, 10, QLatin1Char('0'));
}

QString FrameSeries::ScratchLocation() {
  const QString location =
      QFile::decodeName(ValueText::ToText(PreferenceManager::GetPref(QStringLiteral("scratchfolder"))));
  return location.isEmpty() || !QFileInfo(location).isDir() ? QString() : location;
}

void FrameSeries::PrepareScratchFolder() {
  QString location = ScratchLocation();
  if (location.isEmpty()) {
    location = App::SupportFolder();
    PreferenceManager::SetPref(QStringLiteral("scratchfolder"), QFile::encodeName(location));
  }
  FrameStorageFolder = movieCacheIn(location);
  const QByteArray name = QFile::encodeName(FrameStorageFolder);
  struct stat st {};
  const bool present = ::lstat(name.constData(), &st) == 0;
  // In a scratch folder others may write in, what another user put at the name (a link, a file,
  // a folder) is theirs: it is neither used nor replaced.
  if (present && HeldFolder::IsAnotherUsers(st)) {
    prepareError_ = notPrivateText(FrameStorageFolder, st);
    FrameStorageFolder.clear();
    return;
  }
  // A link of the user's own in its place would have the frames written, and later deleted,
  // somewhere else.
  if (present && S_ISLNK(st.st_mode)) ::unlink(name.constData());
  // Private from the start: the frames are pictures of the user's screen.
  int error = ::mkdir(name.constData(), 0700) == 0 ? 0 : errno;
  // Something else than a folder at the name stays as it is.
  if (error == EEXIST && ::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode)) error = 0;
  // Held open from here on and judged as opened: in a scratch folder others may write in, the
  // name may be given to another folder at any time, and that one must get nothing.
  if (error == 0) {
    folder_ = HeldFolder(FrameStorageFolder);
    error = folder_.OpenError();
  }
  if (error != 0) {
    // One that cannot even be opened may be another user's.
    const QString problem = ScratchFolderProblem();
    prepareError_ = !problem.isEmpty() ? problem
                                       : QStringLiteral("The folder \"%1\" could not be made: %2")
                                             .arg(QDir::toNativeSeparators(FrameStorageFolder),
                                                  QString::fromLocal8Bit(std::strerror(error)));
    FrameStorageFolder.clear();
    folder_ = HeldFolder();
    return;
  }
  if (!folder_.IsPrivate()) {
    // Nothing is written, emptied or removed there.
    prepareError_ = notPrivateText(FrameStorageFolder, folder_);
    FrameStorageFolder.clear();
    folder_ = HeldFolder();
    return;
  }
  // Ours: others may not read the frames in it either.
  folder_.MakePrivate();
  // The folder may hold the user's own files: only frames an earlier recording left go.
  DeleteFrameFiles(folder_);
  if (!folder_.IsWritable())
    prepareError_ = QStringLiteral("The folder \"%1\" cannot be written in.")
                        .arg(QDir::toNativeSeparators(FrameStorageFolder));
}

QString FrameSeries::ScratchFolderProblem() {
  QString location = ScratchLocation();
  if (location.isEmpty()) location = App::SupportFolder();
  const QString folder = movieCacheIn(location);
  struct stat st {};
  if (::lstat(QFile::encodeName(folder).constData(), &st) != 0) return QString();
  // Whatever stands there of another user's, judged itself and not what a link names.
  if (HeldFolder::IsAnotherUsers(st)) return notPrivateText(folder, st);
  // A link or file of the user's own in its place: the store replaces the link, or says why it
  // cannot use the file.
  if (!S_ISDIR(st.st_mode)) return QString();
  // Judged as the store would open it; one it cannot open (another user's private one) as it
  // stands.
  const HeldFolder held(folder);
  if (held.IsOpen() ? held.IsPrivate() : HeldFolder::IsPrivate(st)) return QString();
  return held.IsOpen() ? notPrivateText(folder, held) : notPrivateText(folder, st);
}

void FrameSeries::DeleteFrameFiles(const HeldFolder& folder) {
  const QStringList names = folder.Entries();
  for (const QString& name : names)
    if (FrameFile::IsOwnFrameFile(folder, name)) folder.Remove(name);
}

void FrameSeries::RemoveLeftoverFrames() {
  QStringList locations{App::SupportFolder()};
  const QString chosen = ScratchLocation();
  if (!chosen.isEmpty()) locations << chosen;
  for (const QString& location : std::as_const(locations)) {
    const QString path = movieCacheIn(location);
    // Never through a link: it may lead to anyone's files.
    const HeldFolder folder(path);
    // Another user's folder of that name is not ours to empty.
    if (!folder.IsPrivate()) continue;
    DeleteFrameFiles(folder);
    // Only an empty folder goes; the user's files keep theirs.
    folder.RemoveIfStillAt(path);
  }
}

int32_t FrameSeries::FrameCount() const { return NumberFrames - 1; }

bool FrameSeries::AddFrame(const QImage& picture) { return UseHD ? AddDiskFrame(picture) : AddMemoryFrame(picture); }

bool FrameSeries::AddMemoryFrame(const QImage& picture) {
  if (!packed_ || !packed_->Add(picture)) {
    const bool gigabytes = MemoryBound >= (int64_t(1) << 30);
    const double size = double(MemoryBound) / (gigabytes ? 1073741824.0 : 1048576.0);
    refusedReason_ = QStringLiteral("the frames filled the %1 %2 of memory set aside for them.")
                         .arg(QString::number(size, 'g', 3), gigabytes ? QStringLiteral("GB") : QStringLiteral("MB"));
    return false;
  }
  if (NumberFrames == 0) firstSize_ = picture.size();
  ++NumberFrames;
  return true;
}

bool FrameSeries::AddDiskFrame(const QImage& picture) {
  if (!writer_ || picture.isNull() || FrameStorageFolder.isEmpty() || !folder_.IsOpen()) return false;
  // A write that failed ends the recording at the next frame; Finish drops what follows it.
  if (writer_->FirstFailure() >= 0) {
    refusedReason_ = writeFailure(writer_->FailureReason());
    return false;
  }
  const QString name = FrameFileName(NumberFrames);
  writer_->Queue(NumberFrames, name, picture);
  framelocs.append(FrameStorageFolder + QLatin1Char('/') + name);
  if (NumberFrames == 0) firstSize_ = picture.size();
  ++NumberFrames;
  return true;
}

void FrameSeries::Finish() {
  if (!writer_) return;
  writer_->Wait();
  const int failed = writer_->FirstFailure();
  if (failed >= 0 && failed < NumberFrames) {
    // A failure noticed only now, after the last frame was added, is the reason all the same.
    if (refusedReason_.isEmpty()) refusedReason_ = writeFailure(writer_->FailureReason());
    TruncateAt(failed);
  }
}

void FrameSeries::TruncateAt(int32_t n) {
  log(QStringLiteral("Frame %1 could not be written; the movie ends before it").arg(n));
  while (framelocs.size() > n) {
    framelocs.removeLast();
    const QString name = FrameFileName(int32_t(framelocs.size()));
    if (FrameFile::IsOwnFrameFile(folder_, name)) folder_.Remove(name);
  }
  NumberFrames = n;
}

QImage FrameSeries::Frame(int32_t i) {
  if (!UseHD) return packed_ ? packed_->Get(i) : QImage();
  const bool listed = i >= 0 && i < framelocs.size();
  if (listed && writer_) writer_->WaitFor(i);
  const QString name = FrameFileName(i);
  struct stat st {};
  if (!listed || !folder_.StatEntry(name, &st)) {
    log(QStringLiteral("Frame %1 doesn't exist").arg(i));
    return QImage();
  }
  return FrameFile::Read(folder_, name);
}

void FrameSeries::Cleanup(const QString& source) {
  log(QStringLiteral(" -- FrameSeries.Clear()"));
  log(QStringLiteral("source = ") + source);
  if (writer_) writer_->Wait();
  if (packed_) packed_->Clear();
  // Only the files this store wrote: another store's frames in the same folder are not ours.
  for (int32_t i = 0; i < framelocs.size(); ++i) {
    const QString name = FrameFileName(i);
    if (FrameFile::IsOwnFrameFile(folder_, name)) folder_.Remove(name);
  }
  framelocs.clear();
  NumberFrames = 0;
  // rmdir removes only an empty folder, so files put there by anyone else stay; and only the
  // folder held, not another one put at its name.
  if (!FrameStorageFolder.isEmpty()) folder_.RemoveIfStillAt(FrameStorageFolder);
}

QString FrameSeries::DataSize() {
  double total = 0;
  if (UseHD) {
    Finish();
    for (int32_t i = 0; i < framelocs.size(); ++i) {
      struct stat st {};
      if (folder_.StatEntry(FrameFileName(i), &st) && S_ISREG(st.st_mode)) total += double(st.st_size);
    }
  } else {
    if (FrameCount() < 0) return QStringLiteral("No Data");
    // The frames as whole 32-bit pictures, as the user knows them, not their packed size.
    total = (double(firstSize_.width()) * firstSize_.height() * 4 + 512) * (FrameCount() + 1);
  }
  return QString::number(total / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}
