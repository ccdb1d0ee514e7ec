/*
 * Runs ffprobe and ffmpeg as child processes on a movie file and turns what they print into a
 * Probe summary or a list of decoded frames. decode needs the width and height that probe reports,
 * since raw frames carry no size. Both give empty results when the tool fails or runs past its
 * timeout.
 */
#pragma once
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

// What ffprobe and ffmpeg make of a movie file.
namespace MovieCheck {
struct Probe {
  bool ok = false;
  QString format;  // the container's names, "mov,mp4,..."
  QString codec;
  int width = 0;
  int height = 0;
  QString rate;  // "10/1"
  // Stays -1 when ffprobe fails or lists no stream.
  int frames = -1;
  int streams = 0;
};

inline Probe probe(const QString& path) {
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                      "format=format_name:stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames",
                      "-of", "json", path});
  Probe result;
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return result;
  const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  const QJsonArray streams = root.value("streams").toArray();
  result.streams = int(streams.size());
  result.format = root.value("format").toObject().value("format_name").toString();
  if (streams.isEmpty()) return result;
  // Only the first stream is read; ok is true only if that stream is video.
  const QJsonObject v = streams.first().toObject();
  result.ok = v.value("codec_type").toString() == "video";
  result.codec = v.value("codec_name").toString();
  result.width = v.value("width").toInt();
  result.height = v.value("height").toInt();
  result.rate = v.value("r_frame_rate").toString();
  // ffprobe writes this count as a JSON string, so it is read as text, then converted.
  result.frames = v.value("nb_read_frames").toString().toInt();
  return result;
}

// Every frame of the movie, decoded by ffmpeg, as opaque 32-bit pictures.
inline QList<QImage> decode(const QString& path, int width, int height) {
  QProcess p;
  p.start("ffmpeg", {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
  QList<QImage> frames;
  if (!p.waitForFinished(120000) || p.exitCode() != 0) return frames;
  const QByteArray bytes = p.readAllStandardOutput();
  // For example, 32 x 24 gives 3072 bytes per frame. A trailing partial frame is skipped, and a
  // size of zero reads nothing.
  const qsizetype frameBytes = qsizetype(width) * height * 4;
  for (qsizetype at = 0; frameBytes > 0 && at + frameBytes <= bytes.size(); at += frameBytes) {
    // The QImage only wraps the bytes; convertToFormat makes the copy that outlives them.
    QImage image(reinterpret_cast<const uchar*>(bytes.constData() + at), width, height, width * 4,
                 QImage::Format_ARGB32);
    frames.append(image.convertToFormat(QImage::Format_RGB32));
  }
  return frames;
}
}  // namespace MovieCheck
