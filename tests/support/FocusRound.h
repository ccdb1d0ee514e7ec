#pragma once
#include <QApplication>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// Focus told by pixels, for windows of this process: Tab goes round a window's controls, and each
// control holding the keyboard must look different from itself once Tab has taken the keyboard on.

// Pixels that changed enough for an eye to see it on a screen: a channel moved by 60 or more.
inline int VisiblyChanged(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int changed = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (qAbs(qRed(p) - qRed(q)) >= 60 || qAbs(qGreen(p) - qGreen(q)) >= 60 || qAbs(qBlue(p) - qBlue(q)) >= 60)
        ++changed;
    }
  return changed;
}

inline QString FocusName(const QWidget* w) {
  return w ? (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
           : QStringLiteral("(none)");
}

// Tab from control to control until the focus comes round: each control is pictured (with the few
// pixels round it, where an outline may go) holding the keyboard and again once Tab has taken it
// on. Returns the controls visited.
inline QStringList TabRound(QWidget* window, const QString& where) {
  const auto around = [window](QWidget* control) {
    const QRect r(control->mapTo(window, QPoint(0, 0)), control->size());
    return r.adjusted(-3, -3, 3, 3).intersected(window->rect());
  };
  const auto picture = [window](const QRect& part) {
    return window->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
  };
  QStringList visited;
  QWidget* first = QApplication::focusWidget();
  if (!first || first->window() != window) {
    window->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Tab);
    first = QApplication::focusWidget();
  }
  EXPECT_TRUE(first && first->window() == window) << qPrintable(where) << ": nothing takes the keyboard";
  if (!first || first->window() != window) return visited;
  QWidget* now = first;
  for (int step = 0; step < 60; ++step) {
    const QRect part = around(now);
    QTest::qWait(20);
    const QImage holding = picture(part);
    QTest::keyClick(now, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    EXPECT_NE(next, now) << qPrintable(where) << ": Tab stays on " << qPrintable(FocusName(now));
    if (next == now || !next) break;
    QTest::qWait(20);
    const QImage without = picture(part);
    const int changed = VisiblyChanged(holding, without);
    EXPECT_GE(changed, 12) << qPrintable(where) << ": " << qPrintable(FocusName(now))
                           << " looks the same with and without the keyboard (" << changed << " pixels differ)";
    visited << FocusName(now);
    now = next;
    if (now == first) break;
  }
  return visited;
}
