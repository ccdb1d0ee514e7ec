#include "movie/MoviePlayer.h"

#include "platform/media/MovieDecoder.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {
QToolButton* barButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setIcon(parent->style()->standardIcon(icon));
  b->setToolTip(tip);
  b->setAutoRaise(true);
  // Reached by Tab, as every control; a click leaves the focus where it was.
  b->setFocusPolicy(Qt::TabFocus);
  b->setFixedSize(MoviePlayer::kControllerHeight + 4, MoviePlayer::kControllerHeight);
  b->setIconSize(QSize(MoviePlayer::kControllerHeight - 4, MoviePlayer::kControllerHeight - 4));
  return b;
}
}  // namespace

MoviePlayer::MoviePlayer(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("MoviePlayer"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("ControllerBar"));
  // Made in the bar's order, left to right, which is also their Tab order.
  PlayButton = barButton(bar, "PlayButton", QStyle::SP_MediaPlay, tr("Play"));
  PositionSlider = new QSlider(Qt::Horizontal, bar);
  PositionSlider->setObjectName(QStringLiteral("PositionSlider"));
  PositionSlider->setFocusPolicy(Qt::StrongFocus);
  StepBackButton = barButton(bar, "StepBackButton", QStyle::SP_MediaSeekBackward, tr("Step back"));
  StepForwardButton = barButton(bar, "StepForwardButton", QStyle::SP_MediaSeekForward, tr("Step forward"));
  setTabOrder(PlayButton, PositionSlider);
  setTabOrder(PositionSlider, StepBackButton);
  setTabOrder(StepBackButton, StepForwardButton);
  for (QWidget* control : {static_cast<QWidget*>(PlayButton), static_cast<QWidget*>(PositionSlider),
                           static_cast<QWidget*>(StepBackButton), static_cast<QWidget*>(StepForwardButton)})
    control->installEventFilter(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 2, 0);
  row->setSpacing(1);
  row->addWidget(PlayButton);
  row->addWidget(PositionSlider, 1);
  row->addWidget(StepBackButton);
  row->addWidget(StepForwardButton);

  // Room for the buttons and a slider that can still be dragged, whatever the movie's size.
  constexpr int kLeastSliderWidth = 48;
  const int buttons = PlayButton->width() + StepBackButton->width() + StepForwardButton->width();
  setMinimumSize(buttons + kLeastSliderWidth + 3 * row->spacing() + 2, kControllerHeight + kLeastPictureHeight);

  connect(PlayButton, &QToolButton::clicked, this, [this] { IsPlaying() ? Pause() : Play(); });
  connect(StepBackButton, &QToolButton::clicked, this, &MoviePlayer::StepBackward);
  connect(StepForwardButton, &QToolButton::clicked, this, &MoviePlayer::StepForward);
  connect(PositionSlider, &QSlider::valueChanged, this, [this](int value) {
    if (value != position_) SetPosition(value);
  });
  connect(timer_, &QTimer::timeout, this, &MoviePlayer::playTick);
  timer_->setTimerType(Qt::PreciseTimer);
  updateControls();
}

MoviePlayer::~MoviePlayer() = default;

void MoviePlayer::SetMovie(std::unique_ptr<MovieDecoder> movie) {
  timer_->stop();
  movie_ = std::move(movie);
  frame_ = QImage();
  position_ = -1;
  if (movie_) {
    timer_->setInterval(std::max(1, int(std::lround(1000.0 / movie_->FrameRate()))));
    advance();
  }
  updateControls();
  update();
}

bool MoviePlayer::IsPlaying() const { return timer_->isActive(); }

void MoviePlayer::Play() {
  if (!movie_ || IsPlaying()) return;
  // Playing from the last frame starts over, as players do.
  if (position_ >= movie_->FrameCount() - 1) SetPosition(0);
  timer_->start();
  updateControls();
}

void MoviePlayer::Pause() {
  timer_->stop();
  updateControls();
}

void MoviePlayer::playTick() {
  // While the user holds the handle the picture stays under it; playing goes on once it is let go.
  if (PositionSlider->isSliderDown()) return;
  if (!advance()) {
    Pause();
    emit Finished();
  }
}

void MoviePlayer::StepForward() {
  Pause();
  if (movie_) advance();
}

void MoviePlayer::StepBackward() {
  Pause();
  if (movie_ && position_ > 0) SetPosition(position_ - 1);
}

void MoviePlayer::SetPosition(int32_t index) {
  if (!movie_) return;
  index = std::clamp(index, 0, movie_->FrameCount() - 1);
  if (index == position_ + 1) {
    advance();
    return;
  }
  if (!movie_->Seek(index)) return;
  QImage picture;
  int32_t got = 0;
  if (movie_->ReadFrame(picture, got)) showFrame(picture, got);
}

bool MoviePlayer::advance() {
  QImage picture;
  int32_t index = 0;
  if (!movie_ || !movie_->ReadFrame(picture, index)) return false;
  showFrame(picture, index);
  return true;
}

void MoviePlayer::showFrame(const QImage& picture, int32_t index) {
  frame_ = picture;
  position_ = index;
  updateControls();
  update(PictureRect());
  emit PositionChanged(index);
}

bool MoviePlayer::eventFilter(QObject* watched, QEvent* event) {
  // The arrows step a frame wherever the focus is in the player; on a button they would move the
  // focus, on the slider move it without pausing.
  if (event->type() == QEvent::KeyPress && (watched == PlayButton || watched == PositionSlider ||
                                            watched == StepBackButton || watched == StepForwardButton)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
      keyPressEvent(key);
      return key->isAccepted();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MoviePlayer::keyPressEvent(QKeyEvent* event) {
  // Keys that the focused control of the bar left unused come here.
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !movie_) {
    event->ignore();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Space: IsPlaying() ? Pause() : Play(); break;
    case Qt::Key_Left: StepBackward(); break;
    case Qt::Key_Right: StepForward(); break;
    case Qt::Key_Home: SetPosition(0); break;
    case Qt::Key_End: SetPosition(movie_->FrameCount() - 1); break;
    default: event->ignore(); return;
  }
  event->accept();
}

void MoviePlayer::updateControls() {
  const bool has = bool(movie_);
  // A step button that goes grey at either end hands the focus to the play button, not to the
  // window's next control, where the next Space would press something else.
  for (QToolButton* step : {StepBackButton, StepForwardButton}) {
    const bool enabled = has && (step == StepBackButton ? position_ > 0 : position_ < movie_->FrameCount() - 1);
    if (!enabled && step->hasFocus() && has) PlayButton->setFocus(Qt::TabFocusReason);
  }
  PlayButton->setIcon(style()->standardIcon(IsPlaying() ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
  PlayButton->setEnabled(has);
  StepBackButton->setEnabled(has && position_ > 0);
  StepForwardButton->setEnabled(has && position_ < movie_->FrameCount() - 1);
  PositionSlider->setEnabled(has);
  const QSignalBlocker quiet(PositionSlider);
  PositionSlider->setRange(0, has ? movie_->FrameCount() - 1 : 0);
  PositionSlider->setValue(std::max(0, position_));
}

QRect MoviePlayer::PictureRect() const {
  const QRect area(0, 0, width(), std::max(0, height() - kControllerHeight));
  if (frame_.isNull() || area.isEmpty()) return area;
  // Kept in proportion and centred, in case the player is not sized to the movie.
  QSize size = frame_.size().scaled(area.size(), Qt::KeepAspectRatio);
  return QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
}

QRect MoviePlayer::UsableGeometry(const QRect& wanted) const {
  const QSize size = wanted.size().expandedTo(minimumSize());
  QRect r(QPoint(0, 0), size);
  r.moveCenter(wanted.center());
  return r;
}

void MoviePlayer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (QWidget* bar = findChild<QWidget*>(QStringLiteral("ControllerBar")))
    bar->setGeometry(0, height() - kControllerHeight, width(), kControllerHeight);
}

void MoviePlayer::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.fillRect(QRect(0, 0, width(), height() - kControllerHeight), Qt::black);
  // The widget paints opaquely, so the controller bar's background is ours to paint too.
  g.fillRect(QRect(0, height() - kControllerHeight, width(), kControllerHeight), palette().window());
  if (!frame_.isNull()) {
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawImage(PictureRect(), frame_);
  }
}
