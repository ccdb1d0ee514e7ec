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

// A folder of our own that nobody else can write in: another user could otherwise read the
// frames, or replace and delete them under the recording.
bool isPrivateFolder(const QString& folder) {
  struct stat st {};
  if (::lstat(QFile::encodeName(folder).constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString writeFailure(const QString& why) {
  return QStringLiteral("a frame could not be written in \"Movie Cache\": %1.").arg(why);
}
}  // namespace

FrameSeries::FrameSeries(bool useHD) : UseHD(useHD) {
  log(QStringLiteral(" -- FrameSeries.Constructor()"));
  if (UseHD) {
    PrepareScratchFolder();
    writer_ = std::make_unique<FrameFileWriter>();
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
  FrameStorageFolder = QDir::cleanPath(QDir(location).absoluteFilePath(QStringLiteral("Movie Cache")));
  const QByteArray name = QFile::encodeName(FrameStorageFolder);
  struct stat st {};
  // A link in its place would have the frames written, and later deleted, somewhere else.
  if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(name.constData());
  // Private from the start: the frames are pictures of the user's screen.
  int error = ::mkdir(name.constData(), 0700) == 0 ? 0 : errno;
  // Something else than a folder at the name stays as it is.
  if (error == EEXIST && ::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode)) error = 0;
  if (error != 0) {
    prepareError_ = QStringLiteral("The folder \"%1\" could not be made: %2")
                        .arg(QDir::toNativeSeparators(FrameStorageFolder), QString::fromLocal8Bit(std::strerror(error)));
    FrameStorageFolder.clear();
    return;
  }
  const QString problem = ScratchFolderProblem();
  if (!problem.isEmpty()) {
    // Nothing is written, emptied or removed there.
    prepareError_ = problem;
    FrameStorageFolder.clear();
    return;
  }
  // Ours: others may not read the frames in it either.
  ::chmod(name.constData(), 0700);
  // The folder may hold the user's own files: only frames an earlier recording left go.
  DeleteFrameFiles(FrameStorageFolder);
  if (!QFileInfo(FrameStorageFolder).isWritable())
    prepareError_ = QStringLiteral("The folder \"%1\" cannot be written in.")
                        .arg(QDir::toNativeSeparators(FrameStorageFolder));
}

QString FrameSeries::ScratchFolderProblem() {
  QString location = ScratchLocation();
  if (location.isEmpty()) location = App::SupportFolder();
  const QString folder = QDir::cleanPath(QDir(location).absoluteFilePath(QStringLiteral("Movie Cache")));
  struct stat st {};
  // Missing, or a link or file in its place: the store makes it, or says why it cannot.
  if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return QString();
  if (isPrivateFolder(folder)) return QString();
  return QStringLiteral("The folder \"%1\" belongs to another user or can be changed by others, so the frames of "
                        "a recording cannot be kept there. Choose another scratch folder in the preferences, or "
                        "record in memory.")
      .arg(QDir::toNativeSeparators(folder));
}

void FrameSeries::DeleteFrameFiles(const QString& folder) {
  const QFileInfoList items = QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& item : items)
    if (FrameFile::IsOwnFrameFile(item.filePath())) QFile::remove(item.filePath());
}

void FrameSeries::RemoveLeftoverFrames() {
  QStringList locations{App::SupportFolder()};
  const QString chosen = ScratchLocation();
  if (!chosen.isEmpty()) locations << chosen;
  for (const QString& location : std::as_const(locations)) {
    const QString folder = QDir::cleanPath(QDir(location).absoluteFilePath(QStringLiteral("Movie Cache")));
    // Another user's folder of that name is not ours to empty.
    if (!isPrivateFolder(folder)) continue;
    DeleteFrameFiles(folder);
    // Only an empty folder goes; the user's files keep theirs.
    QDir().rmdir(folder);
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
  if (!writer_ || picture.isNull() || FrameStorageFolder.isEmpty()) return false;
  // A write that failed ends the recording at the next frame; Finish drops what follows it.
  if (writer_->FirstFailure() >= 0) {
    refusedReason_ = writeFailure(writer_->FailureReason());
    return false;
  }
  const QString path = FrameStorageFolder + QLatin1Char('/') + FrameFileName(NumberFrames);
  writer_->Queue(NumberFrames, path, picture);
  framelocs.append(path);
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
    const QString path = framelocs.takeLast();
    if (FrameFile::IsOwnFrameFile(path)) QFile::remove(path);
  }
  NumberFrames = n;
}

QImage FrameSeries::Frame(int32_t i) {
  if (!UseHD) return packed_ ? packed_->Get(i) : QImage();
  const QString path = framelocs.value(i);
  if (!path.isEmpty() && writer_) writer_->WaitFor(path);
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    log(QStringLiteral("Frame %1 doesn't exist").arg(i));
    return QImage();
  }
  return FrameFile::Read(path);
}

void FrameSeries::Cleanup(const QString& source) {
  log(QStringLiteral(" -- FrameSeries.Clear()"));
  log(QStringLiteral("source = ") + source);
  if (writer_) writer_->Wait();
  if (packed_) packed_->Clear();
  // Only the files this store wrote: another store's frames in the same folder are not ours.
  for (const QString& path : std::as_const(framelocs))
    if (FrameFile::IsOwnFrameFile(path)) QFile::remove(path);
  framelocs.clear();
  NumberFrames = 0;
  if (!FrameStorageFolder.isEmpty()) {
    const QFileInfo folder(FrameStorageFolder);
    // rmdir removes only an empty folder, so files put there by anyone else stay.
    if (folder.isDir() && !folder.isSymLink()) QDir().rmdir(FrameStorageFolder);
  }
}

QString FrameSeries::DataSize() {
  double total = 0;
  if (UseHD) {
    Finish();
    for (const QString& path : std::as_const(framelocs)) total += double(QFileInfo(path).size());
  } else {
    if (FrameCount() < 0) return QStringLiteral("No Data");
    // The frames as whole 32-bit pictures, as the user knows them, not their packed size.
    total = (double(firstSize_.width()) * firstSize_.height() * 4 + 512) * (FrameCount() + 1);
  }
  return QString::number(total / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}
