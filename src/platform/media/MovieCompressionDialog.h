#pragma once
#include "platform/media/MovieCompression.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QSlider;

// The compression-settings dialog of a movie's video track: the codec and, for the lossy ones,
// a quality slider. Codecs this machine cannot write at the track's size are disabled.
class MovieCompressionDialog : public QDialog {
  Q_OBJECT
public:
  MovieCompressionDialog(const MovieCompression& current, int width, int height, QWidget* parent = nullptr);
  MovieCompression Choice() const;

  // Shows the dialog modally, over over's window (the movie's); the choice, or nothing when
  // cancelled. Tests install a handler.
  using Handler = std::function<std::optional<MovieCompression>(const MovieCompression&, int, int)>;
  static std::optional<MovieCompression> Ask(const MovieCompression& current, int width, int height,
                                             QWidget* over = nullptr);
  static void SetHandler(Handler handler);

private:
  void Codec_Change();
  QComboBox* codec_;
  QSlider* quality_;
  QLabel* qualityLabel_;
};
