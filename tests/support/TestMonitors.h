#pragma once
#include <QRect>
#include <QVector>

struct _XDisplay;

// Replaces the X server's monitors with made-up ones (XRandR), the first carrying the server's
// one output and marked primary. They last as long as the connection that set them.
void SetTestMonitors(_XDisplay* display, const QVector<QRect>& monitors);
