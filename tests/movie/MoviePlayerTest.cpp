#include "MovieFixtures.h"
#include "movie/MoviePlayer.h"
#include "platform/media/MovieDecoder.h"
#include "platform/media/MovieFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace MovieFixtures;

namespace {
constexpr int kFrames = 12;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

struct CodecCase {
  const char* name;
  QStringList extra;
  // Lossy codecs change colours a little.
  int tolerance;
};
// Names the case in test listings and failure reports.
void PrintTo(const CodecCase& c, std::ostream* out) { *out << c.name; }

class MovieCodecTest : public ::testing::TestWithParam<CodecCase> {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QString log;
    path = MakeMovie(dir, QStringLiteral("m.mov"), QString::fromLatin1(GetParam().name), GetParam().extra, kFrames,
                     kWidth, kHeight, &log);
    ASSERT_FALSE(path.isEmpty()) << log.toStdString();
  }
  void expectFrame(const QImage& picture, int i) {
    const int tol = GetParam().tolerance;
    ASSERT_EQ(picture.size(), QSize(kWidth, kHeight));
    EXPECT_TRUE(Near(picture.pixelColor(40, 30), FrameColour(i), tol))
        << "frame " << i << " shows " << picture.pixelColor(40, 30).name().toStdString();
    EXPECT_TRUE(Near(picture.pixelColor(3, 3), Qt::white, tol)) << "frame " << i << " is not upright";
  }
  QTemporaryDir dir;
  QString path;
};

TEST_P(MovieCodecTest, DecodesEveryFrameInOrderAndSeeks) {
  QString error;
  auto movie = MovieDecoder::Open(path, &error);
  ASSERT_TRUE(movie) << error.toStdString();
  EXPECT_EQ(movie->BaseMovieWidth(), kWidth);
  EXPECT_EQ(movie->BaseMovieHeight(), kHeight);
  EXPECT_DOUBLE_EQ(movie->FrameRate(), 10.0);
  EXPECT_EQ(movie->FrameCount(), kFrames);
  QImage picture;
  int32_t index = -1;
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_TRUE(movie->ReadFrame(picture, index)) << "frame " << i;
    EXPECT_EQ(index, i);
    expectFrame(picture, i);
  }
  EXPECT_FALSE(movie->ReadFrame(picture, index));
  // Back and forth, also after the end was reached.
  for (int target : {7, 0, 11, 3}) {
    ASSERT_TRUE(movie->Seek(target));
    ASSERT_TRUE(movie->ReadFrame(picture, index));
    EXPECT_EQ(index, target);
    expectFrame(picture, target);
  }
}

TEST_P(MovieCodecTest, PlayerPlaysStepsAndFollowsTheSlider) {
  auto movie = MovieDecoder::Open(path);
  ASSERT_TRUE(movie);
  MoviePlayer player;
  player.resize(kWidth * 2, kHeight * 2 + MoviePlayer::kControllerHeight);
  player.SetMovie(std::move(movie));
  EXPECT_EQ(player.Position(), 0);
  expectFrame(player.CurrentFrame(), 0);
  EXPECT_FALSE(player.IsPlaying()) << "the player starts by itself";
  EXPECT_FALSE(player.StepBackButton->isEnabled());

  player.StepForwardButton->click();
  EXPECT_EQ(player.Position(), 1);
  player.StepForwardButton->click();
  player.StepBackButton->click();
  EXPECT_EQ(player.Position(), 1);
  expectFrame(player.CurrentFrame(), 1);

  player.PositionSlider->setValue(9);
  EXPECT_EQ(player.Position(), 9);
  expectFrame(player.CurrentFrame(), 9);
  player.PositionSlider->setValue(2);
  expectFrame(player.CurrentFrame(), 2);

  // The picture is drawn into the widget, scaled to it.
  const QImage shown = player.grab().toImage();
  const QRect area = player.PictureRect();
  EXPECT_EQ(area.size(), QSize(kWidth * 2, kHeight * 2));
  EXPECT_TRUE(Near(shown.pixelColor(area.center()), FrameColour(2), GetParam().tolerance + 4));
  EXPECT_TRUE(Near(shown.pixelColor(area.left() + 5, area.top() + 5), Qt::white, GetParam().tolerance + 4));

  QSignalSpy finished(&player, &MoviePlayer::Finished);
  player.PlayButton->click();
  EXPECT_TRUE(player.IsPlaying());
  ASSERT_TRUE(finished.wait(5000));
  EXPECT_FALSE(player.IsPlaying()) << "the player loops";
  EXPECT_EQ(player.Position(), kFrames - 1);
  EXPECT_EQ(player.PositionSlider->value(), kFrames - 1);
  EXPECT_FALSE(player.StepForwardButton->isEnabled());

  // Playing again from the end starts over; the play button pauses.
  player.Play();
  EXPECT_LT(player.Position(), 2);
  player.PlayButton->click();
  EXPECT_FALSE(player.IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(Codecs, MovieCodecTest,
                         ::testing::Values(CodecCase{"qtrle", {}, 0}, CodecCase{"png", {}, 0},
                                           CodecCase{"mjpeg", {QStringLiteral("-q:v"), QStringLiteral("2")}, 24},
                                           CodecCase{"libx264", {QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}, 24}),
                         [](const ::testing::TestParamInfo<CodecCase>& info) {
                           return std::string(info.param.name);
                         });

// At rates where a frame's time times the rate is not a whole number in floating point (7, 30 and
// 49 frames a second), the slider jumping to a frame shows that frame, in movies from the ffmpeg
// command line and from our own writer. Jumps go back and forth, never to the next frame (which
// the player reads on instead of seeking).
TEST(MoviePlayerSeekTest, TheSliderShowsTheFrameAtItsPositionAtEveryRate) {
  constexpr int kSeekFrames = 40;
  constexpr int kStride = 7;  // shares no factor with kSeekFrames: every frame is visited once
  for (int rate : {7, 30, 49}) {
    QTemporaryDir dir;
    QString log;
    const QString cli = MakeMovie(dir, QStringLiteral("cli.mov"), QStringLiteral("qtrle"), {}, kSeekFrames, kWidth,
                                  kHeight, &log, rate);
    ASSERT_FALSE(cli.isEmpty()) << log.toStdString();
    const QString own = dir.filePath(QStringLiteral("own.mov"));
    {
      MovieFile movie;
      ASSERT_TRUE(movie.Create(own));
      ASSERT_TRUE(movie.NewVideoTrack(kWidth, kHeight, rate));
      for (int i = 0; i < kSeekFrames; ++i) ASSERT_TRUE(movie.AppendPicture(FramePicture(i, kWidth, kHeight)));
      ASSERT_TRUE(movie.Finish()) << movie.Error().toStdString();
    }
    for (const QString& path : {cli, own}) {
      const std::string what = std::to_string(rate) + " fps, " + QFileInfo(path).fileName().toStdString();
      auto movie = MovieDecoder::Open(path);
      ASSERT_TRUE(movie) << what;
      ASSERT_EQ(movie->FrameCount(), kSeekFrames) << what;
      MoviePlayer player;
      player.SetMovie(std::move(movie));
      for (int step = 1; step <= kSeekFrames; ++step) {
        const int frame = (step * kStride) % kSeekFrames;
        player.PositionSlider->setValue(frame);
        EXPECT_EQ(player.Position(), frame) << what;
        const QImage shown = player.CurrentFrame();
        ASSERT_EQ(shown.size(), QSize(kWidth, kHeight)) << what;
        EXPECT_TRUE(Near(shown.pixelColor(40, 30), FrameColour(frame), 0))
            << what << ": frame " << frame << " shows " << shown.pixelColor(40, 30).name().toStdString();
      }
    }
  }
}

TEST(MovieDecoderTest, FilesThatAreNoMoviesAreRefusedWithAReason) {
  QTemporaryDir dir;
  const QString text = dir.filePath(QStringLiteral("notes.mov"));
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is not a movie\n");
  f.close();
  const QString picture = dir.filePath(QStringLiteral("still.png"));
  ASSERT_TRUE(FramePicture(0, 32, 32).save(picture));
  for (const QString& path : {text, dir.filePath(QStringLiteral("missing.mov")), dir.path()}) {
    QString error;
    EXPECT_FALSE(MovieDecoder::Open(path, &error)) << path.toStdString();
    EXPECT_FALSE(error.isEmpty()) << path.toStdString();
  }
  // A single picture is a one-frame movie; it plays as such.
  auto still = MovieDecoder::Open(picture);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->FrameCount(), 1);
}

TEST(MoviePlayerEmptyTest, ControlsAreOffWithoutAMovie) {
  MoviePlayer player;
  player.resize(100, 80);
  EXPECT_FALSE(player.HasMovie());
  EXPECT_FALSE(player.PlayButton->isEnabled());
  player.Play();
  player.StepForward();
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.Position(), -1);
}

// The player paints all of itself: what its window showed there before (the result window's
// first page) must not stay visible around the controller's buttons.
TEST(MoviePlayerEmptyTest, ControllerBarIsPaintedOverWhatWasThere) {
  MoviePlayer player;
  player.resize(200, 120);
  // Drawn over two different backgrounds, every pixel of the player comes out the same.
  QImage onMagenta(player.size(), QImage::Format_RGB32), onGreen(player.size(), QImage::Format_RGB32);
  onMagenta.fill(QColor(255, 0, 255));
  onGreen.fill(QColor(0, 255, 0));
  player.render(&onMagenta);
  player.render(&onGreen);
  int showingThrough = 0;
  for (int y = 0; y < player.height(); ++y)
    for (int x = 0; x < player.width(); ++x)
      if (onMagenta.pixel(x, y) != onGreen.pixel(x, y)) ++showingThrough;
  EXPECT_EQ(showingThrough, 0);
}

// A movie whose picture is wider than any screen could record is refused before a frame of it is
// decoded, with a reason; one at the largest usable side plays.
TEST(MovieDecoderTest, PictureSidesBeyondTheBoundAreRefused) {
  QTemporaryDir dir;
  const struct {
    int width, height;
    bool opens;
  } cases[] = {{16385, 8, false}, {8, 16385, false}, {16384, 8, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const QString path = dir.filePath(QStringLiteral("%1x%2.mov").arg(c.width).arg(c.height));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-video_size"),
                  QStringLiteral("%1x%2").arg(c.width).arg(c.height), QStringLiteral("-framerate"), QStringLiteral("10"),
                  QStringLiteral("-i"), QStringLiteral("/dev/zero"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                  QStringLiteral("-c:v"), QStringLiteral("png"), path});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    QString error;
    auto movie = MovieDecoder::Open(path, &error);
    EXPECT_EQ(bool(movie), c.opens) << error.toStdString();
    if (c.opens) {
      QImage picture;
      int32_t index = -1;
      ASSERT_TRUE(movie->ReadFrame(picture, index));
      EXPECT_EQ(picture.size(), QSize(c.width, c.height));
      EXPECT_EQ(picture.pixelColor(c.width - 1, c.height - 1), QColor(0, 0, 0));
    } else {
      EXPECT_FALSE(error.isEmpty());
    }
  }
}
// A movie one pixel wide, fitted in proportion to the result window's page, would leave the
// player a few pixels wide: the bar's controls keep their room and the picture still shows.
TEST(MoviePlayerSizeTest, AMoviePlayerOfAOnePixelWideMovieKeepsItsControllerBar) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("thin.mov"));
  MovieFile file;
  ASSERT_TRUE(file.Create(path));
  ASSERT_TRUE(file.NewVideoTrack(1, 16, 10));
  QImage red(1, 16, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(file.AppendPicture(red));
  ASSERT_TRUE(file.Finish());
  ASSERT_TRUE(MovieDecoder::Open(path));

  QWidget page;
  page.resize(340, 220);
  auto* player = new MoviePlayer(&page);
  // The movie and its bar (1 x 32) scaled to the page's height: 7 pixels wide.
  const QRect fitted(166, 0, 7, 220);
  for (const QRect& geometry : {fitted, player->UsableGeometry(fitted)}) {
    player->setGeometry(geometry);
    player->SetMovie(MovieDecoder::Open(path));
    page.show();
    for (QWidget* control : std::initializer_list<QWidget*>{player->PlayButton, player->StepBackButton,
                                                            player->StepForwardButton, player->PositionSlider}) {
      const QRect inPlayer(control->mapTo(player, QPoint(0, 0)), control->size());
      EXPECT_TRUE(player->rect().contains(inPlayer)) << control->objectName().toStdString();
      EXPECT_GE(control->width(), control == player->PositionSlider ? 40 : MoviePlayer::kControllerHeight)
          << control->objectName().toStdString();
    }
    EXPECT_GE(player->height(), 220);
    const QImage shown = player->grab().toImage();
    EXPECT_TRUE(Near(shown.pixelColor(player->PictureRect().center()), QColor(255, 0, 0), 4));
  }
  // Grown about the centre of the room it was given, so it stays centred on the page.
  EXPECT_EQ(player->geometry().center().x(), fitted.center().x());
  EXPECT_TRUE(page.rect().contains(player->geometry()));
}
}  // namespace
