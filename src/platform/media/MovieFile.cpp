#include "platform/media/MovieFile.h"

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
#include "platform/media/FFmpegCalls.h"
}

namespace {
struct CodecInfo {
  const char* encoder;
  AVPixelFormat format;
};

CodecInfo infoOf(MovieCompression::Codec codec) {
  switch (codec) {
    case MovieCompression::Codec::Animation: return {"qtrle", AV_PIX_FMT_RGB24};
    case MovieCompression::Codec::PNG: return {"png", AV_PIX_FMT_RGB24};
    case MovieCompression::Codec::MotionJPEG: return {"mjpeg", AV_PIX_FMT_YUVJ420P};
    case MovieCompression::Codec::H264: return {"libx264", AV_PIX_FMT_YUV420P};
  }
  return {"qtrle", AV_PIX_FMT_RGB24};
}

QString avText(int code) {
  char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buffer, sizeof buffer);
  return QString::fromUtf8(buffer);
}

QString failure(const QString& what, int code) { return code ? what + QStringLiteral(": ") + avText(code) : what; }

// Converted pictures queued for the encoder: one being converted while these wait keeps it busy.
constexpr size_t kMostWaiting = 2;
// The conversion reads rows in blocks of up to this many bytes, and past a row's last pixel
// where the chroma of an odd width is averaged.
constexpr int kRowAlign = 64;
}  // namespace

QString MovieCompression::Name(Codec codec) {
  switch (codec) {
    case Codec::Animation: return QStringLiteral("Animation (lossless)");
    case Codec::PNG: return QStringLiteral("PNG (lossless)");
    case Codec::MotionJPEG: return QStringLiteral("Motion JPEG");
    case Codec::H264: return QStringLiteral("H.264");
  }
  return {};
}

bool MovieCompression::HasQuality(Codec codec) { return codec == Codec::MotionJPEG || codec == Codec::H264; }

bool MovieCompression::Available(Codec codec, int width, int height) {
  if (!FFmpegLibrary::Load()) return false;
  if (!avcodec_find_encoder_by_name(infoOf(codec).encoder)) return false;
  // 4:2:0 chroma needs even sides.
  if (codec == Codec::H264) return width % 2 == 0 && height % 2 == 0;
  return true;
}

QList<MovieCompression::Codec> MovieCompression::All() {
  return {Codec::Animation, Codec::PNG, Codec::MotionJPEG, Codec::H264};
}

struct MovieFile::Av {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  // Converted pictures: an encoder may keep a reference to the ones it was given (the Animation
  // codec keeps the last as its reference, PNG's frame threads those in flight), so a picture still
  // held is not overwritten, which would cost a copy, but another one is used.
  std::vector<AVFrame*> frames;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  // Wraps the picture being appended; owns no pixels.
  AVFrame* source = nullptr;
  // A copy of a picture whose rows the conversion cannot read as they are (see AppendPicture).
  AVFrame* padded = nullptr;

  // The encoder runs on its own thread, so the next picture is converted while one is encoded.
  std::thread encoder;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<AVFrame*> waiting;  // references to converted pictures, in order
  bool closing = false;
  QString encodeError;  // set once by the encoder thread; the rest of the pictures are dropped

  void EncodeWaiting();
  void StopEncoder();
  // Writes the packets the encoder has ready; the error, or empty.
  QString Drain(bool flushing);

  ~Av() {
    StopEncoder();
    for (AVFrame*& f : waiting) av_frame_free(&f);
    sws_freeContext(sws);
    av_frame_free(&source);
    av_frame_free(&padded);
    av_packet_free(&packet);
    for (AVFrame*& f : frames) av_frame_free(&f);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

void MovieFile::Av::StopEncoder() {
  if (!encoder.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    closing = true;
  }
  changed.notify_all();
  encoder.join();
}

void MovieFile::Av::EncodeWaiting() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return closing || !waiting.empty(); });
    if (waiting.empty()) return;
    AVFrame* picture = waiting.front();
    waiting.pop_front();
    const bool failed = !encodeError.isEmpty();
    lock.unlock();
    changed.notify_all();
    QString error;
    if (!failed) {
      const int rc = avcodec_send_frame(codec, picture);
      error = rc < 0 ? failure(QStringLiteral("The video encoder failed"), rc) : Drain(false);
    }
    av_frame_free(&picture);
    lock.lock();
    if (encodeError.isEmpty()) encodeError = error;
  }
}

QString MovieFile::Av::Drain(bool flushing) {
  for (;;) {
    const int rc = avcodec_receive_packet(codec, packet);
    if (rc == AVERROR(EAGAIN) || (flushing && rc == AVERROR_EOF)) return {};
    if (rc < 0) return failure(QStringLiteral("The video encoder failed"), rc);
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    const int wrc = av_interleaved_write_frame(format, packet);
    if (wrc < 0) return failure(QStringLiteral("The movie file could not be written"), wrc);
  }
}

MovieFile::MovieFile() = default;
MovieFile::~MovieFile() = default;

bool MovieFile::Fail(const QString& what, int code) {
  failed_ = true;
  error_ = failure(what, code);
  return false;
}

bool MovieFile::Create(const QString& path) {
  path_ = path;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return Fail(file.errorString());
  return true;
}

bool MovieFile::NewVideoTrack(int width, int height, int framesPerSecond) {
  if (width <= 0 || height <= 0 || path_.isEmpty()) return false;
  width_ = width;
  height_ = height;
  fps_ = std::max(1, framesPerSecond);
  return true;
}

void MovieFile::SetCompression(const MovieCompression& compression) {
  if (!opened_) compression_ = compression;
}

bool MovieFile::Open() {
  if (opened_) return !failed_;
  opened_ = true;
  if (width_ <= 0 || height_ <= 0) return Fail(QStringLiteral("The movie has no video track"));
  QString missing;
  if (!FFmpegLibrary::Load(&missing)) return Fail(missing);
  if (!MovieCompression::Available(compression_.codec, width_, height_))
    return Fail(MovieCompression::Name(compression_.codec) + QStringLiteral(" cannot write this movie"));
  const CodecInfo info = infoOf(compression_.codec);
  av_ = std::make_unique<Av>();
  const QByteArray path = QFile::encodeName(path_);
  int rc = avformat_alloc_output_context2(&av_->format, nullptr, "mov", path.constData());
  if (rc < 0 || !av_->format) return Fail(QStringLiteral("No movie writer"), rc);
  const AVCodec* encoder = avcodec_find_encoder_by_name(info.encoder);
  av_->codec = avcodec_alloc_context3(encoder);
  av_->stream = avformat_new_stream(av_->format, nullptr);
  av_->packet = av_packet_alloc();
  if (!av_->codec || !av_->stream || !av_->packet) return Fail(QStringLiteral("Out of memory"));

  AVCodecContext* c = av_->codec;
  c->width = width_;
  c->height = height_;
  c->pix_fmt = info.format;
  c->time_base = AVRational{1, fps_};
  c->framerate = AVRational{fps_, 1};
  // As many threads as the encoder can use, as the ffmpeg command line does.
  c->thread_count = 0;
  if (av_->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int q = std::clamp(compression_.quality, 0, 100);
  if (compression_.codec == MovieCompression::Codec::MotionJPEG) {
    // JPEG's quantiser: 2 (best) to 31 (smallest).
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * (31 - q * 29 / 100);
  } else if (compression_.codec == MovieCompression::Codec::H264) {
    av_opt_set_int(c->priv_data, "crf", 40 - q * 28 / 100, 0);
  }
  rc = avcodec_open2(c, encoder, nullptr);
  if (rc < 0) return Fail(QStringLiteral("The video encoder could not start"), rc);
  av_->stream->time_base = c->time_base;
  av_->stream->avg_frame_rate = c->framerate;
  rc = avcodec_parameters_from_context(av_->stream->codecpar, c);
  if (rc < 0) return Fail(QStringLiteral("The video track could not be made"), rc);
  rc = avio_open(&av_->format->pb, path.constData(), AVIO_FLAG_WRITE);
  if (rc < 0) return Fail(QStringLiteral("The movie file could not be opened"), rc);
  rc = avformat_write_header(av_->format, nullptr);
  if (rc < 0) return Fail(QStringLiteral("The movie file could not be written"), rc);

  // The colour conversion runs in slices on several threads; on one it held the encoders back.
  av_->sws = sws_alloc_context();
  if (av_->sws) {
    av_opt_set_int(av_->sws, "srcw", width_, 0);
    av_opt_set_int(av_->sws, "srch", height_, 0);
    av_opt_set_int(av_->sws, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(av_->sws, "dstw", width_, 0);
    av_opt_set_int(av_->sws, "dsth", height_, 0);
    av_opt_set_int(av_->sws, "dst_format", c->pix_fmt, 0);
    av_opt_set_int(av_->sws, "sws_flags", SWS_POINT, 0);
    av_opt_set_int(av_->sws, "threads", 0, 0);
    if (sws_init_context(av_->sws, nullptr, nullptr) < 0) {
      sws_freeContext(av_->sws);
      av_->sws = nullptr;
    }
  }
  av_->source = av_frame_alloc();
  if (!av_->source) return Fail(QStringLiteral("Out of memory"));
  if (!av_->sws) return Fail(QStringLiteral("No colour conversion"));
  Av* av = av_.get();
  av_->encoder = std::thread([av] { av->EncodeWaiting(); });
  return true;
}

AVFrame* MovieFile::WritableFrame() {
  // More than the encoders here ever hold at once; past it the oldest picture is copied away.
  constexpr size_t kMostFrames = 64;
  for (AVFrame* f : av_->frames)
    if (av_frame_is_writable(f)) return f;
  if (av_->frames.size() >= kMostFrames) {
    AVFrame* f = av_->frames.front();
    return av_frame_make_writable(f) < 0 ? nullptr : f;
  }
  AVFrame* f = av_frame_alloc();
  if (!f) return nullptr;
  f->format = av_->codec->pix_fmt;
  f->width = width_;
  f->height = height_;
  if (av_frame_get_buffer(f, 0) < 0) {
    av_frame_free(&f);
    return nullptr;
  }
  av_->frames.push_back(f);
  return f;
}

AVFrame* MovieFile::PaddedCopy(const QImage& source) {
  AVFrame*& f = av_->padded;
  if (!f) {
    f = av_frame_alloc();
    if (!f) return nullptr;
    f->format = AV_PIX_FMT_BGRA;
    f->width = width_;
    f->height = height_;
    if (av_frame_get_buffer(f, kRowAlign) < 0) {
      av_frame_free(&f);
      return nullptr;
    }
  }
  // Each row goes on with copies of its last pixel, so whatever is read past it is that colour.
  const int stride = f->linesize[0] / 4;
  for (int y = 0; y < height_; ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
    auto* to = reinterpret_cast<uint32_t*>(f->data[0] + qsizetype(y) * f->linesize[0]);
    std::copy(from, from + width_, to);
    std::fill(to + width_, to + stride, from[width_ - 1]);
  }
  return f;
}

bool MovieFile::AppendPicture(const QImage& picture) {
  if (finished_ || !Open() || !EncoderOk()) return false;
  if (picture.size() != QSize(width_, height_)) return Fail(QStringLiteral("A frame has the wrong size"));
  // BGRA in memory on little-endian machines, which is what the conversion reads.
  const QImage source =
      (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32)
          ? picture
          : picture.convertToFormat(QImage::Format_RGB32);
  AVFrame* out = WritableFrame();
  if (!out) return Fail(QStringLiteral("Out of memory"));
  AVFrame* in = av_->source;
  in->format = AV_PIX_FMT_BGRA;
  in->width = width_;
  in->height = height_;
  in->data[0] = const_cast<uint8_t*>(source.constBits());
  in->linesize[0] = int(source.bytesPerLine());
  if (source.bytesPerLine() % kRowAlign != 0) {
    // Narrow or odd-sized rows: the conversion would read past them (past the last row, out of
    // the picture's memory) and mix what it finds there into the last column's colour.
    in = PaddedCopy(source);
    if (!in) return Fail(QStringLiteral("Out of memory"));
  }
  int rc = sws_scale_frame(av_->sws, out, in);
  av_->source->data[0] = nullptr;
  if (rc < 0) return Fail(QStringLiteral("No colour conversion"), rc);
  out->pts = frames_;
  if (compression_.codec == MovieCompression::Codec::MotionJPEG) out->quality = av_->codec->global_quality;
  // The queue's own reference keeps the picture from being reused until it is encoded.
  AVFrame* queued = av_frame_clone(out);
  if (!queued) return Fail(QStringLiteral("Out of memory"));
  {
    std::unique_lock<std::mutex> lock(av_->mutex);
    av_->changed.wait(lock, [this] { return av_->waiting.size() < kMostWaiting; });
    if (!av_->encodeError.isEmpty()) {
      lock.unlock();
      av_frame_free(&queued);
      return EncoderOk();
    }
    av_->waiting.push_back(queued);
  }
  av_->changed.notify_all();
  ++frames_;
  return true;
}

bool MovieFile::EncoderOk() {
  std::lock_guard<std::mutex> lock(av_->mutex);
  if (av_->encodeError.isEmpty()) return !failed_;
  failed_ = true;
  error_ = av_->encodeError;
  return false;
}

bool MovieFile::Finish() {
  if (finished_) return true;
  if (!Open()) return false;
  av_->StopEncoder();
  if (!EncoderOk()) return false;
  int rc = avcodec_send_frame(av_->codec, nullptr);
  if (rc < 0 && rc != AVERROR_EOF) return Fail(QStringLiteral("The video encoder failed"), rc);
  const QString drained = av_->Drain(true);
  if (!drained.isEmpty()) return Fail(drained);
  rc = av_write_trailer(av_->format);
  if (rc < 0) return Fail(QStringLiteral("The movie's index could not be written"), rc);
  rc = avio_closep(&av_->format->pb);
  if (rc < 0) return Fail(QStringLiteral("The movie file could not be closed"), rc);
  av_.reset();
  finished_ = true;
  return true;
}
