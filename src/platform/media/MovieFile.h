#pragma once
#include "platform/media/MovieCompression.h"

#include <QImage>
#include <QString>

#include <memory>

struct AVFrame;

// A QuickTime movie file with one video track, written through libavformat's mov muxer and
// libavcodec. The encoder opens with the first frame (or at Finish), so the compression can be
// chosen until then.
class MovieFile {
public:
  MovieFile();
  ~MovieFile();
  MovieFile(const MovieFile&) = delete;
  MovieFile& operator=(const MovieFile&) = delete;

  // Makes an empty file at path, replacing one there; false when it cannot be created.
  bool Create(const QString& path);
  // The track's frame size and rate (at least 1 frame per second).
  bool NewVideoTrack(int width, int height, int framesPerSecond);
  // Ignored once the first frame is written.
  void SetCompression(const MovieCompression& compression);
  MovieCompression Compression() const { return compression_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Appends one frame of the track's size as the next frame.
  bool AppendPicture(const QImage& picture);
  // Flushes the encoder, writes the movie's index and closes the file. An empty track gives a
  // movie without frames.
  bool Finish();
  // True only once the movie's index was written and the file closed: a whole, playable movie.
  bool Finished() const { return finished_; }
  // True after any failed step; the file is then unusable and has to be written anew.
  bool Failed() const { return failed_; }
  int FramesPerSecond() const { return fps_; }
  int FramesWritten() const { return frames_; }
  QString Error() const { return error_; }

private:
  struct Av;
  bool Open();
  AVFrame* WritableFrame();
  // The picture in rows padded for the conversion; null when out of memory.
  AVFrame* PaddedCopy(const QImage& source);
  // False, and the encoder thread's error taken over, once that thread has failed.
  bool EncoderOk();
  bool Fail(const QString& what, int code = 0);

  std::unique_ptr<Av> av_;
  QString path_;
  int width_ = 0;
  int height_ = 0;
  int fps_ = 1;
  MovieCompression compression_;
  bool opened_ = false;
  bool finished_ = false;
  bool failed_ = false;
  int frames_ = 0;
  QString error_;
};
