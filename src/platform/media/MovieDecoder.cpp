/*
 * Opens a movie with libavformat, picks its best video stream and decoder, and turns decoded
 * frames into RGB32 QImages through libswscale. openFile works out the frame rate and frame count,
 * then tests the file by decoding one picture and seeking back to frame 0. Frame indices come from
 * timestamps, as seconds past the stream's start times the frame rate. Seek jumps to an earlier
 * key frame and sets skipBefore_, so ReadFrame decodes the frames before the target but drops
 * them.
 */
#include "platform/media/MovieDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "platform/media/FFmpegCalls.h"

namespace {
// Larger pictures than this are refused rather than allocated: no screen is that big.
constexpr int kMaxSide = 16384;
// Used when the file states no usable frame rate.
constexpr double kFallbackRate = 25.0;
}  // namespace

struct MovieDecoder::Av {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  // The scaler's output: rows with the stride and padding it writes into, which a QImage lacks.
  AVFrame* picture = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  int stream = -1;
  AVRational timeBase{1, 1};
  int64_t startPts = 0;

  ~Av() {
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    av_frame_free(&picture);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

MovieDecoder::~MovieDecoder() = default;

std::unique_ptr<MovieDecoder> MovieDecoder::Open(const QString& path, QString* error) {
  std::unique_ptr<MovieDecoder> movie(new MovieDecoder());
  QString reason;
  if (!movie->openFile(path, &reason)) {
    if (error) *error = reason;
    return nullptr;
  }
  return movie;
}

bool MovieDecoder::openFile(const QString& path, QString* error) {
  if (!FFmpegLibrary::Load(error)) return false;
  av_ = std::make_unique<Av>();
  const QByteArray name = QFile::encodeName(path);
  if (avformat_open_input(&av_->format, name.constData(), nullptr, nullptr) < 0) {
    *error = QStringLiteral("The file cannot be read as a movie.");
    return false;
  }
  if (avformat_find_stream_info(av_->format, nullptr) < 0) {
    *error = QStringLiteral("The movie's streams cannot be read.");
    return false;
  }
  const AVCodec* decoder = nullptr;
  av_->stream = av_find_best_stream(av_->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (av_->stream < 0 || !decoder) {
    *error = QStringLiteral("The file holds no video that can be played.");
    return false;
  }
  AVStream* st = av_->format->streams[av_->stream];
  const AVCodecParameters* par = st->codecpar;
  // The limit also bounds the RGB32 picture buffer allocated below to at most 16384 × 16384 × 4
  // bytes, which is 1 GiB.
  if (par->width <= 0 || par->height <= 0 || par->width > kMaxSide || par->height > kMaxSide) {
    *error = QStringLiteral("The movie's picture size is not usable.");
    return false;
  }
  av_->codec = avcodec_alloc_context3(decoder);
  if (!av_->codec || avcodec_parameters_to_context(av_->codec, par) < 0 ||
      avcodec_open2(av_->codec, decoder, nullptr) < 0) {
    *error = QStringLiteral("The movie's video cannot be decoded.");
    return false;
  }
  av_->frame = av_frame_alloc();
  av_->picture = av_frame_alloc();
  av_->packet = av_packet_alloc();
  if (av_->picture) {
    av_->picture->format = AV_PIX_FMT_RGB32;
    av_->picture->width = par->width;
    av_->picture->height = par->height;
  }
  if (!av_->frame || !av_->picture || av_frame_get_buffer(av_->picture, 0) < 0 || !av_->packet) {
    *error = QStringLiteral("Not enough memory to play the movie.");
    return false;
  }
  width_ = par->width;
  height_ = par->height;
  av_->timeBase = st->time_base;
  av_->startPts = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
  AVRational rate = st->avg_frame_rate;
  // avg_frame_rate is preferred, then r_frame_rate. The fallback of 25 applies when neither is set
  // or the result is zero, infinite or NaN. For example, 30000/1001 gives about 29.97.
  if (rate.num <= 0 || rate.den <= 0) rate = st->r_frame_rate;
  fps_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : kFallbackRate;
  if (!(fps_ > 0) || !std::isfinite(fps_)) fps_ = kFallbackRate;
  int64_t count = st->nb_frames;
  // With no stored count, the count comes from the duration: 90000 ticks in a 1/90000 time base at
  // 25 fps gives 25 frames.
  if (count <= 0 && st->duration != AV_NOPTS_VALUE)
    count = std::llround(double(st->duration) * av_q2d(st->time_base) * fps_);
  frameCount_ = int32_t(std::clamp<int64_t>(count, 1, INT32_MAX));
  // A movie whose first picture cannot be decoded (no frames at all, or damaged) is no movie here.
  if (!decodeNext()) {
    *error = QStringLiteral("The movie holds no picture that can be shown.");
    return false;
  }
  // The test frame is released, and Seek flushes the decoder so that reading starts again at frame
  // 0.
  av_frame_unref(av_->frame);
  if (!Seek(0)) {
    *error = QStringLiteral("The movie cannot be played from its start.");
    return false;
  }
  return true;
}

QString MovieDecoder::CodecName() const {
  return av_ && av_->codec && av_->codec->codec ? QString::fromLatin1(av_->codec->codec->name) : QString();
}

bool MovieDecoder::decodeNext() {
  for (;;) {
    const int received = avcodec_receive_frame(av_->codec, av_->frame);
    if (received == 0) return true;
    // EAGAIN means the decoder needs another packet. Any other code, or EAGAIN once draining, ends
    // the stream.
    if (received != AVERROR(EAGAIN) || draining_) return false;
    if (av_read_frame(av_->format, av_->packet) < 0) {
      // End of file: let the decoder give out the frames it still holds.
      draining_ = true;
      avcodec_send_packet(av_->codec, nullptr);
      continue;
    }
    // A damaged packet is dropped; the decoder goes on with the next one.
    if (av_->packet->stream_index == av_->stream) avcodec_send_packet(av_->codec, av_->packet);
    av_packet_unref(av_->packet);
  }
}

int32_t MovieDecoder::indexOf(int64_t pts) const {
  // A frame without a timestamp takes skipBefore_ as its index, so it is never dropped as too
  // early.
  if (pts == AV_NOPTS_VALUE) return skipBefore_;
  const double seconds = double(pts - av_->startPts) * av_q2d(av_->timeBase);
  // For example, with a 1/90000 time base, startPts 0 and 25 fps, pts 7200 is 0.08 s, which gives
  // index 2. Times before the start clamp to 0.
  return int32_t(std::clamp<double>(std::llround(seconds * fps_), 0, INT32_MAX));
}

bool MovieDecoder::ReadFrame(QImage& picture, int32_t& index) {
  if (!av_) return false;
  for (;;) {
    if (!decodeNext()) return false;
    const int32_t i = indexOf(av_->frame->best_effort_timestamp);
    // These frames were decoded from the key frame only to rebuild the sought picture, so they are
    // not handed out.
    if (i < skipBefore_) continue;
    skipBefore_ = 0;
    AVFrame* f = av_->frame;
    if (f->width != width_ || f->height != height_) {
      // A size change inside the stream: shown in the movie's own size.
      av_frame_unref(f);
      continue;
    }
    // Motion JPEG comes in the old full-range formats: the same layout, with the range said apart.
    AVPixelFormat format = AVPixelFormat(f->format);
    bool fullRange = f->color_range == AVCOL_RANGE_JPEG;
    switch (format) {
      case AV_PIX_FMT_YUVJ420P: format = AV_PIX_FMT_YUV420P; fullRange = true; break;
      case AV_PIX_FMT_YUVJ422P: format = AV_PIX_FMT_YUV422P; fullRange = true; break;
      case AV_PIX_FMT_YUVJ444P: format = AV_PIX_FMT_YUV444P; fullRange = true; break;
      default: break;
    }
    av_->scaler = sws_getCachedContext(av_->scaler, f->width, f->height, format, width_, height_, AV_PIX_FMT_RGB32,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (av_->scaler) {
      // The source range follows the frame and the output is full-range RGB. Brightness 0 and a
      // contrast and saturation of 1 << 16 (1.0 in 16.16 fixed point) leave the colours unchanged.
      const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
      sws_setColorspaceDetails(av_->scaler, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    QImage out(width_, height_, QImage::Format_RGB32);
    if (!av_->scaler || out.isNull()) {
      av_frame_unref(f);
      return false;
    }
    AVFrame* rgb = av_->picture;
    // The scaler writes into a padded frame, and only width × 4 bytes of each row are then copied
    // into the QImage.
    sws_scale(av_->scaler, f->data, f->linesize, 0, f->height, rgb->data, rgb->linesize);
    av_frame_unref(f);
    const qsizetype row = qsizetype(width_) * 4;
    for (int y = 0; y < height_; ++y) memcpy(out.scanLine(y), rgb->data[0] + qsizetype(y) * rgb->linesize[0], row);
    picture = out;
    index = i;
    return true;
  }
}

bool MovieDecoder::Seek(int32_t index) {
  if (!av_) return false;
  index = std::clamp(index, 0, frameCount_ - 1);
  const double seconds = double(index) / fps_;
  // For example, index 50 at 25 fps is 2 s, which is pts 180000 past startPts in a 1/90000 time
  // base. floor keeps the target at or before the frame's time.
  const int64_t target = av_->startPts + int64_t(std::floor(seconds / av_q2d(av_->timeBase)));
  // The backward flag lands on the key frame at or before the target. If that fails,
  // avformat_seek_file is tried with any position up to the target allowed.
  if (av_seek_frame(av_->format, av_->stream, target, AVSEEK_FLAG_BACKWARD) < 0 &&
      avformat_seek_file(av_->format, av_->stream, INT64_MIN, target, target, 0) < 0)
    return false;
  // Flushing discards frames still held from the old position, and clearing draining_ lets
  // decoding continue after an earlier end of file.
  avcodec_flush_buffers(av_->codec);
  draining_ = false;
  skipBefore_ = index;
  return true;
}
