#include "platform/dialogs/MessageWindow.h"

#include "platform/dialogs/WindowPlacement.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// Lines wrap at this width, as message boxes do, unless the screen is narrower.
constexpr int kLineWidth = 520;
// The least width of the text, so that a one-word message is not a sliver.
constexpr int kLeastWidth = 220;
// The room a long message leaves on its screen: a frame's title bar and borders, and some desktop.
constexpr int kFrameRoom = 64;
// A long message takes at most this share of its screen's height.
constexpr double kHeightShare = 0.75;
constexpr int kMargin = 12;
constexpr int kSpacing = 10;

// The message's text, which takes the keyboard to scroll a long message: a frameless area, so it
// shows the focus mark inside its edge while it holds the keyboard.
class MessageTextArea : public QTextEdit {
public:
  using QTextEdit::QTextEdit;

protected:
  void paintEvent(QPaintEvent* event) override {
    QTextEdit::paintEvent(event);
    if (!hasFocus()) return;
    QPainter g(viewport());
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = viewport()->rect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &g, this);
  }
  void focusInEvent(QFocusEvent* event) override {
    QTextEdit::focusInEvent(event);
    viewport()->update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QTextEdit::focusOutEvent(event);
    viewport()->update();
  }
};

// The size of the window's contents for a text that needs textSize: as large as the text, but no
// more than the usable area of a screen leaves room for, with the window manager's frame around it.
QSize contentSize(const QSize& textSize, const QSize& buttonRow, const QRect& area) {
  const int maxWidth = std::max(kLeastWidth, area.width() - kFrameRoom);
  const int maxHeight = std::min(int(area.height() * kHeightShare), area.height() - kFrameRoom);
  const int width = std::clamp(std::max(textSize.width(), buttonRow.width()) + 2 * kMargin, kLeastWidth, maxWidth);
  const int height = std::min(textSize.height() + buttonRow.height() + 2 * kMargin + kSpacing, maxHeight);
  return {width, height};
}
}  // namespace

MessageWindow::MessageWindow(const QString& text, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MessageWindow"));
  setWindowTitle(QCoreApplication::applicationName());
  // A message: a title and a close box, kept above the program's other windows.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);

  MessageText = new MessageTextArea(this);
  MessageText->setObjectName(QStringLiteral("MessageText"));
  // Plain text: names in a list are shown as they are, never read as markup.
  MessageText->setAcceptRichText(false);
  QString plain = text;
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  MessageText->setPlainText(plain);
  MessageText->setReadOnly(true);
  // Selectable by mouse, to copy a name; the keys scroll it, as a page of text.
  MessageText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  MessageText->setFocusPolicy(Qt::StrongFocus);
  MessageText->setTabChangesFocus(true);
  MessageText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  MessageText->setFrameShape(QFrame::NoFrame);
  MessageText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Looks like a message, not a field.
  QPalette look = MessageText->palette();
  look.setColor(QPalette::Base, palette().color(QPalette::Window));
  MessageText->setPalette(look);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->setObjectName(QStringLiteral("Buttons"));
  OkButton = buttons->button(QDialogButtonBox::Ok);
  OkButton->setObjectName(QStringLiteral("OkButton"));
  OkButton->setDefault(true);
  OkButton->setAutoDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(kSpacing);
  layout->addWidget(MessageText, 1);
  layout->addWidget(buttons);

  // Sized to the text on the screen it opens on: its window's, or the main one.
  QScreen* screen = QGuiApplication::primaryScreen();
  if (QWidget* owner = WindowPlacement::OwnerWindow(parent))
    if (QScreen* its = QGuiApplication::screenAt(owner->frameGeometry().center())) screen = its;
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
  // Measured in a copy: the field lays its own document out at its own width.
  std::unique_ptr<QTextDocument> document(MessageText->document()->clone());
  document->setDefaultFont(MessageText->font());
  QTextOption wrap = document->defaultTextOption();
  wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document->setDefaultTextOption(wrap);
  const int widest = std::clamp(area.width() - kFrameRoom - 2 * kMargin, 1, kLineWidth);
  document->setTextWidth(widest);
  // The widest line, with the document's margin on its right as well as on its left.
  const int natural = std::max(1, int(std::ceil(document->idealWidth() + document->documentMargin())));
  document->setTextWidth(natural);
  QSize textSize(natural, int(std::ceil(document->size().height())));
  const QSize row = buttons->sizeHint();
  QSize content = contentSize(textSize, row, area);
  if (content.height() < textSize.height() + row.height() + 2 * kMargin + kSpacing) {
    // The text scrolls: room for the scroll bar beside it, the lines keeping their width.
    textSize.rwidth() += MessageText->verticalScrollBar()->sizeHint().width();
    content = contentSize(textSize, row, area);
  }
  // The text may shrink with the window, down to a few lines, and no further.
  MessageText->setMinimumSize(std::min(textSize.width(), kLeastWidth),
                              std::min(textSize.height(), 3 * fontMetrics().height()));
  resize(content);
  OkButton->setFocus();
  WindowPlacement::CentreOver(this, parent);
}
