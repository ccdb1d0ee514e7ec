#pragma once
#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

// Reads the frames of a movie file's first video stream through FFmpeg, as 32-bit pictures.
// Frames are counted from 0 at the movie's frame rate; reading goes forward one frame at a time,
// and Seek jumps to any frame (from the key frame before it).
class MovieDecoder {
public:
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // The opened movie, or nullptr with the reason in error when the file holds no decodable video.
  static std::unique_ptr<MovieDecoder> Open(const QString& path, QString* error = nullptr);

  // The movie's natural size in pixels.
  int32_t BaseMovieWidth() const { return width_; }
  int32_t BaseMovieHeight() const { return height_; }
  // Frames per second (never 0), the number of frames (at least 1) and the codec's short name.
  double FrameRate() const { return fps_; }
  int32_t FrameCount() const { return frameCount_; }
  QString CodecName() const;

  // The next frame in playing order and its index; false at the end or on a damaged frame.
  bool ReadFrame(QImage& picture, int32_t& index);
  // Positions the reader so that the next ReadFrame gives frame index (clamped to the movie).
  bool Seek(int32_t index);

private:
  MovieDecoder() = default;
  bool openFile(const QString& path, QString* error);
  // Decodes the next frame into frame_; false at the end of the stream.
  bool decodeNext();
  int32_t indexOf(int64_t pts) const;

  struct Av;
  std::unique_ptr<Av> av_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  double fps_ = 1;
  int32_t frameCount_ = 1;
  // While seeking, frames before this index are decoded but not given out.
  int32_t skipBefore_ = 0;
  bool draining_ = false;
};
