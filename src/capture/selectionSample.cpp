/*
 * Shows an enlarged patch of a picture in a small floating panel. Update copies the 15 x 15 pixels
 * around a point into view_ as 10 x 10 blocks, and rewrites the three labels with the selection's
 * position, its size and the colour under the point. Each repaint of Canvas1 only copies view_.
 * The two small canvases draw a cross and a black-and-grey frame of their own. A file-level
 * guarded pointer holds the one panel, which the accessor reuses until closeEvent marks it closed
 * and schedules its deletion.
 */
#include "capture/selectionSample.h"

#include "platform/dialogs/Canvas.h"
#include "shell/LocalizedStrings.h"
#include "shell/Rect.h"
#include "shell/WindowGroup.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace {
// The view shows 15 x 15 pixels, each as a 10 x 10 block.
constexpr int kSamplePixels = 15;
constexpr int kZoom = 10;
constexpr int kViewSize = kSamplePixels * kZoom;

// QPointer clears itself once the panel is deleted; between close and deletion, the panel's
// closed_ flag tells OpenPanel it is gone.
QPointer<class selectionSample> thePanel;

// Every label gets a 10-pixel font and black text at a fixed place; the texts given by the
// constructor only show until Update replaces them.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, Qt::Alignment align, QRect geometry) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  QFont font = label->font();
  font.setPixelSize(10);
  label->setFont(font);
  label->setAlignment(align | Qt::AlignVCenter);
  label->setStyleSheet(QStringLiteral("color: black"));
  label->setGeometry(geometry);
  return label;
}

// A one-pixel-high strip across the full 150-pixel width; autoFillBackground makes the palette's
// Window colour paint it.
QFrame* makeLine(QWidget* parent, const char* name, int y, QColor colour) {
  auto* line = new QFrame(parent);
  line->setObjectName(QLatin1String(name));
  line->setGeometry(0, y, kViewSize, 1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, colour);
  line->setPalette(palette);
  return line;
}
}  // namespace

selectionSample::selectionSample() {
  setWindowTitle(LocalizedStrings::kSample());
  setObjectName(QStringLiteral("selectionSample"));
  // A floating tool panel; it stays above the overlays and never takes the focus from them.
  // Presses pass through it to the overlay below, so a selection can start under the panel too.
  // Like the overlays it is out of the window manager's hands: a managed window is kept beneath
  // them however it is raised.
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                 Qt::WindowTransparentForInput | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(150, 186);

  // RGB32 has no alpha, and filling it with black means a paint before any Update shows a black
  // view.
  view_ = QImage(kViewSize, kViewSize, QImage::Format_RGB32);
  view_.fill(Qt::black);

  Canvas1 = new Canvas(this);
  Canvas1->setObjectName(QStringLiteral("Canvas1"));
  Canvas1->setGeometry(0, 18, kViewSize, kViewSize);
  Canvas1->Paint = [this](QPainter& g) { Canvas1_Paint(g); };
  StaticText1 = makeLabel(this, "StaticText1", QStringLiteral("15, 274"), Qt::AlignLeft, QRect(18, 4, 60, 12));
  StaticText2 = makeLabel(this, "StaticText2", QStringLiteral("100, 100"), Qt::AlignRight, QRect(71, 4, 60, 12));
  posIcon = new Canvas(this);
  posIcon->setObjectName(QStringLiteral("posIcon"));
  posIcon->setGeometry(4, 4, 10, 10);
  posIcon->Paint = [this](QPainter& g) { posIcon_Paint(g); };
  Canvas2 = new Canvas(this);
  Canvas2->setObjectName(QStringLiteral("Canvas2"));
  Canvas2->setGeometry(136, 4, 10, 10);
  Canvas2->Paint = [this](QPainter& g) { Canvas2_Paint(g); };
  StaticText3 =
      makeLabel(this, "StaticText3", QStringLiteral("FFFFFF (255,255,255)"), Qt::AlignHCenter, QRect(0, 171, 150, 12));
  Line1 = makeLine(this, "Line1", 17, QColor(129, 129, 129));
  Line2 = makeLine(this, "Line2", 168, QColor(124, 124, 124));
}

selectionSample::~selectionSample() = default;

void selectionSample::initAtLevel(int32_t level) {
  wgroup = std::make_unique<WindowGroup>(this);
  wgroup->SetLevel(level);
  show();
  // Shown after the overlays and raised, so it lies above them.
  raise();
}

void selectionSample::Update(const QImage& picture, const Rect& selection, int32_t x, int32_t y) {
  // An out-of-range point returns before view_ is touched, so the view and all three labels keep
  // their last content.
  if (x < 0 || x >= picture.width() || y < 0 || y >= picture.height()) return;
  // Cleared on every call, because cells beyond the picture's edge are skipped below and would
  // otherwise keep the previous call's colours.
  view_.fill(Qt::black);
  {
    // Sharp blocks: each source pixel fills its own 10 x 10 square; outside the picture stays black.
    QPainter g(&view_);
    // half is 7, so the point itself lands in row 7, column 7, the block at 70..79; with x = 3 the
    // columns for sx -4..-1, the first four, stay black.
    const int half = kSamplePixels / 2;
    for (int row = 0; row < kSamplePixels; ++row) {
      const int sy = y - half + row;
      if (sy < 0 || sy >= picture.height()) continue;
      for (int col = 0; col < kSamplePixels; ++col) {
        const int sx = x - half + col;
        if (sx < 0 || sx >= picture.width()) continue;
        g.fillRect(col * kZoom, row * kZoom, kZoom, kZoom, QColor(picture.pixel(sx, sy)));
      }
    }
  }
  Canvas1->update();
  StaticText2->setText(QString::number(selection.AbsWidth()) + QStringLiteral(", ") +
                       QString::number(selection.AbsHeight()));
  StaticText1->setText(QString::number(selection.AbsLeft()) + QStringLiteral(" ,") +
                       QString::number(selection.AbsTop()));
  // The sample point is read as 0xRRGGBB: c = 0xFF3366 gives r 255, gr 51, b 102 and the text
  // #FF3366 (255,51,102).
  const QRgb c = picture.pixel(x, y);
  const int r = (c >> 16) & 255;
  const int gr = (c >> 8) & 255;
  const int b = c & 255;
  StaticText3->setText(QStringLiteral("#") + hex(r) + hex(gr) + hex(b) + QStringLiteral(" (") + QString::number(r) +
                       QStringLiteral(",") + QString::number(gr) + QStringLiteral(",") + QString::number(b) +
                       QStringLiteral(")"));
}

// v = 200 gives hexchar(12) + hexchar(8), "C8".
QString selectionSample::hex(int32_t v) { return hexchar(v / 16) + hexchar(v % 16); }

QString selectionSample::hexchar(int32_t d) {
  // Digits 10 to 15 become character codes 65 to 70, the letters A to F; 11 gives B.
  if (d > 9) return QString(QChar(d + 55));
  return QString::number(d);
}

class selectionSample* selectionSample::OpenPanel() { return thePanel && !thePanel->closed_ ? thePanel.data() : nullptr; }

void selectionSample::closeEvent(QCloseEvent* event) {
  // Set first, so that OpenPanel and the accessor treat the panel as gone at once, though the
  // object lives until deleteLater runs.
  closed_ = true;
  event->accept();
  // Closed from an overlay's handler; deleted once that handler has returned.
  deleteLater();
}

void selectionSample::posIcon_Paint(QPainter& g) {
  const int w = posIcon->width() / 2;
  const int h = posIcon->height() / 2;
  g.setPen(Qt::black);
  g.drawLine(w, 0, w, posIcon->height());
  g.drawLine(0, h, posIcon->width(), h);
}

void selectionSample::Canvas2_Paint(QPainter& g) {
  const int width = Canvas2->width();
  const int height = Canvas2->height();
  g.setPen(QColor(0, 0, 0));
  g.drawLine(0, 0, width, 0);
  g.drawLine(0, 0, 0, height);
  g.setPen(QColor(128, 128, 128));
  g.drawLine(0, height - 1, width, height - 1);
  g.drawLine(width - 1, 0, width - 1, height);
}

void selectionSample::Canvas1_Paint(QPainter& g) { g.drawImage(0, 0, view_); }

class selectionSample* selectionSample() {
  if (!selectionSample::OpenPanel()) {
    // A panel that is closed but not yet deleted is replaced here. The new one is only shown and
    // raised, with no window group until initAtLevel makes one.
    thePanel = new class selectionSample();
    thePanel->show();
    thePanel->raise();
  }
  return thePanel;
}
