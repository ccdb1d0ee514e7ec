// The program's message window: every text fits the screen with its OK button in sight, a long
// one scrolls, nothing of it is lost, and the keys answer it as a message box's do.
#include "platform/dialogs/MessageBoxes.h"
#include "platform/dialogs/MessageWindow.h"
#include "support/HangGuard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {
QString fileList(int count) {
  QString text = QStringLiteral("These files already exist and were not replaced:");
  for (int i = 1; i <= count; ++i) text += QStringLiteral("\nUntitled Image%1.jpg").arg(i);
  return text;
}

// Shows text through MessageBoxes, as the program does, and hands the open window to look; the
// keys then sent to the focused control must close it. False when the window did not close.
bool showAndAnswer(const QString& text, const std::function<void(MessageWindow*)>& look,
                   const QList<Qt::Key>& keys, bool* closedByKeys = nullptr) {
  MessageBoxes::SetHandler({});
  bool seen = false, closed = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<MessageWindow*>(QApplication::activeModalWidget());
    if (seen || !box || !box->isVisible()) return;
    seen = true;
    // The offscreen platform activates nothing by itself, where a window manager would.
    box->activateWindow();
    QApplication::setActiveWindow(box);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, 1000)) << "nothing took the focus";
    look(box);
    for (Qt::Key key : keys) {
      QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : box;
      QTest::keyClick(focus, key);
    }
    closed = QTest::qWaitFor([&] { return !box->isVisible(); }, 1000);
    if (!closed) box->done(-1);
  });
  poll.start();
  {
    HangGuard guard("the message did not close", std::chrono::seconds(10));
    MessageBoxes::Show(text);
  }
  if (closedByKeys) *closedByKeys = closed;
  return seen;
}
}  // namespace

// Texts short and long, in lines or in one word: the window and its OK button lie within the
// screen's usable area, the text is all there, and it scrolls exactly when it is longer than the
// window. The offscreen screen is 800 x 600.
TEST(MessageWindow, EveryTextFitsTheScreenWithItsButtonInSight) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* what;
    QString text;
    bool scrolls;
    int wraps = 0;  // whether a line is longer than the window may be wide
  };
  const Case cases[] = {
      {"one short line", QStringLiteral("No file manager could be opened to show it."), false},
      {"ten names", fileList(10), false},
      {"102 names", fileList(102), true},
      {"600 names", fileList(600), true},
      {"a 4000-character path", QStringLiteral("The picture could not be saved as \"/") + QString(4000, QLatin1Char('p')) +
                                    QStringLiteral("\": File name too long"),
       true, 1},
      {"two lists", fileList(60) + QStringLiteral("\n\nThese pictures could not be saved:\n") + fileList(60), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool closed = false;
    const bool seen = showAndAnswer(
        c.text,
        [&](MessageWindow* box) {
          const QRect window = box->frameGeometry();
          EXPECT_TRUE(area.contains(window)) << window.x() << "," << window.y() << " " << window.width() << "x"
                                             << window.height();
          const QRect ok(box->OkButton->mapToGlobal(QPoint(0, 0)), box->OkButton->size());
          EXPECT_TRUE(box->OkButton->isVisible());
          EXPECT_TRUE(box->geometry().contains(ok)) << "the button is cut off";
          EXPECT_TRUE(area.contains(ok));
          EXPECT_EQ(box->MessageText->toPlainText().toStdString(), c.text.toStdString()) << "the text is not all there";
          QScrollBar* bar = box->MessageText->verticalScrollBar();
          EXPECT_EQ(bar->maximum() > 0, c.scrolls) << "scroll range " << bar->maximum();
          // No line is wider than the window: nothing to scroll sideways.
          EXPECT_EQ(box->MessageText->horizontalScrollBar()->maximum(), 0);
          EXPECT_EQ(box->windowTitle(), QCoreApplication::applicationName());
          // Lines much shorter than the screen are not broken, scroll bar or not.
          if (c.wraps == 0) {
            QTextDocument* document = box->MessageText->document();
            int broken = 0;
            for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) broken += b.layout()->lineCount() > 1;
            EXPECT_EQ(broken, 0) << "a short line was broken " << box->width() << " " << box->MessageText->width() << " "
                                 << box->MessageText->viewport()->width() << " " << document->textWidth() << " "
                                 << document->idealWidth();
          }
        },
        {Qt::Key_Return}, &closed);
    EXPECT_TRUE(seen) << "no message window";
    EXPECT_TRUE(closed) << "Return did not close it";
  }
}

// The keys: Return, Enter, Space and Escape answer the message from its button; Tab takes the keys
// to the text, where the arrows and Page Down scroll it and Return still answers.
TEST(MessageWindow, TheKeysAnswerItAndScrollTheText) {
  struct Case {
    const char* what;
    QList<Qt::Key> keys;
    bool closes;
    bool scrolled;
  };
  const Case cases[] = {
      {"Return", {Qt::Key_Return}, true, false},
      {"Enter", {Qt::Key_Enter}, true, false},
      {"Space", {Qt::Key_Space}, true, false},
      {"Escape", {Qt::Key_Escape}, true, false},
      {"Tab, Page Down", {Qt::Key_Tab, Qt::Key_PageDown}, false, true},
      {"Tab, Down, Down", {Qt::Key_Tab, Qt::Key_Down, Qt::Key_Down}, false, true},
      {"Tab, Page Down, Return", {Qt::Key_Tab, Qt::Key_PageDown, Qt::Key_Return}, true, true},
      {"Tab, Escape", {Qt::Key_Tab, Qt::Key_Escape}, true, false},
      {"a letter", {Qt::Key_A}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int scrolledTo = -1;
    QPointer<QScrollBar> bar;
    bool closed = false;
    const bool seen = showAndAnswer(
        fileList(200),
        [&](MessageWindow* box) {
          EXPECT_EQ(QApplication::focusWidget(), box->OkButton) << "the button does not have the keys";
          bar = box->MessageText->verticalScrollBar();
          EXPECT_EQ(bar->value(), 0);
          QObject::connect(bar, &QScrollBar::valueChanged, [&](int v) { scrolledTo = v; });
        },
        c.keys, &closed);
    EXPECT_TRUE(seen) << "no message window";
    EXPECT_EQ(closed, c.closes);
    EXPECT_EQ(scrolledTo > 0, c.scrolled) << scrolledTo;
  }
}

// Names are shown as they are: a name that looks like markup is not read as markup.
TEST(MessageWindow, NamesThatLookLikeMarkupAreShownAsTyped) {
  const QString text = QStringLiteral("<b>bold</b>.png: the picture could not be read\n&amp;.png\n<img src=x>");
  const bool seen = showAndAnswer(
      text,
      [&](MessageWindow* box) { EXPECT_EQ(box->MessageText->toPlainText().toStdString(), text.toStdString()); },
      {Qt::Key_Return});
  EXPECT_TRUE(seen);
}
