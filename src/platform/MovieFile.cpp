/*
 * Writes QuickTime movies through the ffmpeg libraries, one video track of pictures at a fixed
 * rate. The calls go Create, NewVideoTrack, optionally SetCompression, then AppendPicture per
 * frame and Finish. The first AppendPicture or Finish opens the encoder, muxer and colour
 * converter. Each picture is converted from 32-bit BGRA to the codec's pixel format and encoded,
 * and its ready packets are written at once. Any failure sets failed_ and an error message, after
 * which every call returns false.
 */
#include "platform/MovieFile.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
#include "platform/FFmpegCalls.h"
}

namespace {
struct CodecInfo {
  const char* encoder;
  AVPixelFormat format;
};

// Maps each codec to its ffmpeg encoder name and the pixel format that encoder is fed; an unlisted
// value falls back to the Animation entry.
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

// Needs the ffmpeg libraries loaded and the encoder present in them; H.264 also needs even sides,
// so 1279x720 is refused.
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

// Holds the ffmpeg objects of one open movie; the destructor frees whichever were made and closes
// the output only if Finish has not already closed it.
struct MovieFile::Av {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  // Wraps the picture being appended; owns no pixels.
  AVFrame* source = nullptr;

  ~Av() {
    sws_freeContext(sws);
    av_frame_free(&source);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

MovieFile::MovieFile() = default;
MovieFile::~MovieFile() = default;

// Marks the movie failed for good and stores this message, with ffmpeg's text for the code
// appended when one is given; it returns false so callers can return it directly.
bool MovieFile::Fail(const QString& what, int code) {
  failed_ = true;
  error_ = code ? what + QStringLiteral(": ") + avText(code) : what;
  return false;
}

// Only checks that the path can be written, truncating any file there; the real output is opened
// later by Open.
bool MovieFile::Create(const QString& path) {
  path_ = path;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return Fail(file.errorString());
  return true;
}

// Needs Create first so that path_ is set, and positive sides; a frame rate below 1 becomes 1.
bool MovieFile::NewVideoTrack(int width, int height, int framesPerSecond) {
  if (width <= 0 || height <= 0 || path_.isEmpty()) return false;
  width_ = width;
  height_ = height;
  fps_ = std::max(1, framesPerSecond);
  return true;
}

void MovieFile::SetCompression(const MovieCompression& compression) {
  // The compression is fixed once Open has run; later calls are ignored.
  if (!opened_) compression_ = compression;
}

// Runs its setup only once; later calls just report whether that first run failed.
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
  // The container is QuickTime whatever the file's extension.
  int rc = avformat_alloc_output_context2(&av_->format, nullptr, "mov", path.constData());
  if (rc < 0 || !av_->format) return Fail(QStringLiteral("No movie writer"), rc);
  const AVCodec* encoder = avcodec_find_encoder_by_name(info.encoder);
  av_->codec = avcodec_alloc_context3(encoder);
  av_->stream = avformat_new_stream(av_->format, nullptr);
  av_->frame = av_frame_alloc();
  av_->packet = av_packet_alloc();
  if (!av_->codec || !av_->stream || !av_->frame || !av_->packet) return Fail(QStringLiteral("Out of memory"));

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
    // Quality 0 gives 31 and 100 gives 2; for example, 50 gives 31 - 1450/100 = 31 - 14 = 17.
    c->global_quality = FF_QP2LAMBDA * (31 - q * 29 / 100);
  } else if (compression_.codec == MovieCompression::Codec::H264) {
    // crf runs from 40 at quality 0 to 12 at 100, where lower means better; for example, 50 gives
    // 40 - 14 = 26.
    av_opt_set_int(c->priv_data, "crf", 40 - q * 28 / 100, 0);
  }
  rc = avcodec_open2(c, encoder, nullptr);
  if (rc < 0) return Fail(QStringLiteral("The video encoder could not start"), rc);
  // The stream starts with the encoder's time base, but writing the header may change it, which is
  // why Drain rescales each packet.
  av_->stream->time_base = c->time_base;
  av_->stream->avg_frame_rate = c->framerate;
  rc = avcodec_parameters_from_context(av_->stream->codecpar, c);
  if (rc < 0) return Fail(QStringLiteral("The video track could not be made"), rc);
  rc = avio_open(&av_->format->pb, path.constData(), AVIO_FLAG_WRITE);
  if (rc < 0) return Fail(QStringLiteral("The movie file could not be opened"), rc);
  rc = avformat_write_header(av_->format, nullptr);
  if (rc < 0) return Fail(QStringLiteral("The movie file could not be written"), rc);

  av_->frame->format = c->pix_fmt;
  av_->frame->width = width_;
  av_->frame->height = height_;
  rc = av_frame_get_buffer(av_->frame, 0);
  if (rc < 0) return Fail(QStringLiteral("Out of memory"), rc);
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
  return true;
}

// Moves every packet the encoder has ready into the file, rescaled from frame counts to the
// stream's time base. EAGAIN means the encoder wants more input, and EOF ends a flush; any other
// error fails the movie.
bool MovieFile::Drain(bool flushing) {
  for (;;) {
    const int rc = avcodec_receive_packet(av_->codec, av_->packet);
    if (rc == AVERROR(EAGAIN) || (flushing && rc == AVERROR_EOF)) return true;
    if (rc < 0) return Fail(QStringLiteral("The video encoder failed"), rc);
    av_packet_rescale_ts(av_->packet, av_->codec->time_base, av_->stream->time_base);
    av_->packet->stream_index = av_->stream->index;
    const int wrc = av_interleaved_write_frame(av_->format, av_->packet);
    if (wrc < 0) return Fail(QStringLiteral("The movie file could not be written"), wrc);
  }
}

bool MovieFile::AppendPicture(const QImage& picture) {
  // A finished or failed movie takes no more frames; the first picture opens everything.
  if (finished_ || !Open()) return false;
  if (picture.size() != QSize(width_, height_)) return Fail(QStringLiteral("A frame has the wrong size"));
  // BGRA in memory on little-endian machines, which is what the conversion reads.
  const QImage source =
      (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32)
          ? picture
          : picture.convertToFormat(QImage::Format_RGB32);
  // The encoder may still hold the previous frame's buffer, so this gives a fresh one instead of
  // overwriting it.
  int rc = av_frame_make_writable(av_->frame);
  if (rc < 0) return Fail(QStringLiteral("Out of memory"), rc);
  AVFrame* in = av_->source;
  in->format = AV_PIX_FMT_BGRA;
  in->width = width_;
  in->height = height_;
  // The wrapper borrows source's pixels only for the conversion; clearing data[0] afterwards
  // leaves it owning nothing when Av frees it.
  in->data[0] = const_cast<uint8_t*>(source.constBits());
  in->linesize[0] = int(source.bytesPerLine());
  rc = sws_scale_frame(av_->sws, av_->frame, in);
  in->data[0] = nullptr;
  if (rc < 0) return Fail(QStringLiteral("No colour conversion"), rc);
  // Timestamps count frames in a 1/fps time base, so frame 30 at 30 fps sits at one second.
  av_->frame->pts = frames_;
  // With QSCALE set, the MJPEG quantiser is taken from each frame's quality, so it is copied onto
  // every frame.
  if (compression_.codec == MovieCompression::Codec::MotionJPEG) av_->frame->quality = av_->codec->global_quality;
  rc = avcodec_send_frame(av_->codec, av_->frame);
  if (rc < 0) return Fail(QStringLiteral("The video encoder failed"), rc);
  ++frames_;
  return Drain(false);
}

// Runs once: it flushes the encoder with a null frame, writes the remaining packets and the
// trailer, then closes the file and frees the ffmpeg objects. A movie never opened is opened here,
// so a track without frames still gets a file. Later calls repeat the result.
bool MovieFile::Finish() {
  if (finished_) return !failed_;
  if (!Open()) {
    finished_ = true;
    return false;
  }
  finished_ = true;
  int rc = avcodec_send_frame(av_->codec, nullptr);
  if (rc < 0 && rc != AVERROR_EOF) return Fail(QStringLiteral("The video encoder failed"), rc);
  if (!Drain(true)) return false;
  rc = av_write_trailer(av_->format);
  if (rc < 0) return Fail(QStringLiteral("The movie's index could not be written"), rc);
  rc = avio_closep(&av_->format->pb);
  if (rc < 0) return Fail(QStringLiteral("The movie file could not be closed"), rc);
  av_.reset();
  return !failed_;
}
