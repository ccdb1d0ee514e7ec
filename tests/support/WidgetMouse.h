#pragma once
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// Sends a left-button press, move (the button held) or release at p, in the widget's coordinates,
// straight to the widget, as the window system would deliver it.
// timestampMs is the window system's time of the event; 0 when it has none.
inline void SendMouse(QWidget* w, QEvent::Type type, QPoint p, quint64 timestampMs = 0) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
  event.setTimestamp(timestampMs);
  QApplication::sendEvent(w, &event);
}
