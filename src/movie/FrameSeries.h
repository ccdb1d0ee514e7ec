#pragma once
#include <QImage>
#include <QString>
#include <QStringList>

#include "platform/desktop/HeldFolder.h"

#include <cstdint>
#include <memory>

class FrameFileWriter;
class PackedFrames;

// One recording's frames: in memory (packed losslessly) or as numbered picture files in the
// scratch folder "Movie Cache". Frame(i) gives back exactly the pixels added. The folder is held
// open from the start: its frames are made, read and deleted in it, whatever comes to stand at
// its name later.
class FrameSeries {
public:
  explicit FrameSeries(bool useHD);
  ~FrameSeries();
  FrameSeries(const FrameSeries&) = delete;
  FrameSeries& operator=(const FrameSeries&) = delete;

  // The index of the last frame (frames minus one); -1 when empty.
  int32_t FrameCount() const;
  // Frame i; null when its file is missing or unreadable.
  QImage Frame(int32_t i);
  // Empties the store and deletes its own frame files and then its folder when nothing else is
  // left in it. A second call finds nothing to delete.
  void Cleanup(const QString& source);
  // Each returns false, and keeps nothing, when the frame cannot be kept: no picture, the memory
  // bound reached, or (disk mode) a frame file that could not be written.
  bool AddMemoryFrame(const QImage& picture);
  bool AddDiskFrame(const QImage& picture);
  bool AddFrame(const QImage& picture);
  // Deletes the frame files directly inside folder; anything else there stays.
  static void DeleteFrameFiles(const HeldFolder& folder);
  // At start-up: the frame files an earlier run left in "Movie Cache" (killed while recording or
  // writing), in the chosen scratch folder and in the support folder.
  static void RemoveLeftoverFrames();
  // Why "Movie Cache" in the chosen scratch folder may not take frames: something stands there
  // that belongs to another user (a folder, a link, a file), or a folder others can write in.
  // Empty when it may be used.
  static QString ScratchFolderProblem();
  // Disk mode: why the scratch folder cannot take frames; empty when it can.
  QString PrepareError() const { return prepareError_; }
  // Why the last AddFrame kept nothing, or why Finish dropped frames, in the user's words; empty
  // when nothing was refused.
  QString RefusedReason() const { return refusedReason_; }
  // "29.3 MB", "No Data" for an empty memory store.
  QString DataSize();
  // Waits for frames still being packed or written. In disk mode the frames from the first one
  // that could not be written on are dropped, with their files, so no listed frame is missing.
  void Finish();
  // The frame file name of frame n: "0000.pict", "10000.pict".
  static QString FrameFileName(int32_t n);

  const bool UseHD;
  // Disk mode: the frame files in order, by the path they were made at. Empty in memory mode.
  QStringList framelocs;
  // Disk mode: "Movie Cache" in the scratch folder; empty in memory mode.
  QString FrameStorageFolder;
  int32_t NumberFrames = 0;

  // What memory mode may hold, packed, before a recording is ended.
  static int64_t MemoryBound;

private:
  void PrepareScratchFolder();
  static QString ScratchLocation();
  void TruncateAt(int32_t n);

  std::unique_ptr<PackedFrames> packed_;
  // Disk mode: "Movie Cache", held open; the writer, which writes in it, goes first.
  HeldFolder folder_;
  std::unique_ptr<FrameFileWriter> writer_;
  // The first frame's size, for DataSize.
  QSize firstSize_;
  QString prepareError_;
  QString refusedReason_;
};
