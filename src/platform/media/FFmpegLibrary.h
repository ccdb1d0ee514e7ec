#pragma once
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

// Every FFmpeg function the movie writer and player call.
#define VELLICOR_FFMPEG_FUNCTIONS(F) \
  F(av_find_best_stream) F(av_frame_alloc) F(av_frame_clone) F(av_frame_free) F(av_frame_get_buffer) \
  F(av_frame_is_writable) F(av_frame_make_writable) F(av_frame_unref) F(av_interleaved_write_frame) F(av_opt_set_int) \
  F(av_packet_alloc) F(av_packet_free) F(av_packet_rescale_ts) F(av_packet_unref) F(av_read_frame) \
  F(av_seek_frame) F(av_strerror) F(av_write_trailer) F(avcodec_alloc_context3) \
  F(avcodec_find_encoder_by_name) F(avcodec_flush_buffers) F(avcodec_free_context) F(avcodec_open2) \
  F(avcodec_parameters_from_context) F(avcodec_parameters_to_context) F(avcodec_receive_frame) \
  F(avcodec_receive_packet) F(avcodec_send_frame) F(avcodec_send_packet) F(avformat_alloc_output_context2) \
  F(avformat_close_input) F(avformat_find_stream_info) F(avformat_free_context) F(avformat_new_stream) \
  F(avformat_open_input) F(avformat_seek_file) F(avformat_write_header) F(avio_closep) F(avio_open) \
  F(sws_alloc_context) F(sws_freeContext) F(sws_getCachedContext) F(sws_getCoefficients) \
  F(sws_init_context) F(sws_scale) F(sws_scale_frame) F(sws_setColorspaceDetails)

// FFmpeg's libraries, opened at the first movie written or played rather than at start: with the
// codec libraries they pull in they would add some 20 MB to the resident memory of every run.
class FFmpegLibrary {
public:
  struct Functions {
#define VELLICOR_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    VELLICOR_FFMPEG_FUNCTIONS(VELLICOR_FFMPEG_POINTER)
#undef VELLICOR_FFMPEG_POINTER
  };
  // Opens the libraries once; false (and why, when asked) when they or a function are missing.
  static bool Load(QString* error = nullptr);
  // The functions; call only after Load succeeded.
  static const Functions& Get();
};
