#pragma once
#include <QList>
#include <QString>

// How a movie's video track is compressed.
struct MovieCompression {
  enum class Codec {
    Animation,   // QuickTime Animation (qtrle), lossless
    PNG,         // lossless
    MotionJPEG,  // lossy, quality applies
    H264,        // lossy, quality applies; width and height must be even
  };
  Codec codec = Codec::Animation;
  // 0 (smallest) to 100 (best); used by the lossy codecs only.
  int quality = 75;

  static QString Name(Codec codec);
  static bool HasQuality(Codec codec);
  // Whether this machine's libavcodec can write the codec at that frame size.
  static bool Available(Codec codec, int width, int height);
  static QList<Codec> All();
};
