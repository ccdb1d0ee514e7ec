#include "platform/ToolkitMessages.h"

#include "platform/StandardError.h"

#include <QStringList>
#include <QtGlobal>

namespace {
ToolkitMessages::Sink sink;
// The toolkit's latest messages: a fatal one often says only that it stops, and the reason is in
// the warnings before it (a display it could not open, say), which may come before the log starts.
QStringList recent;
constexpr int kRecentKept = 8;

void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // A message the sink itself causes (a failed write of the log, say) must not come round again.
  thread_local bool inside = false;
  if (inside) return;
  inside = true;
  if (type == QtFatalMsg) {
    for (const QString& earlier : recent) StandardError::Tell(QStringLiteral("the toolkit said: ") + earlier);
    StandardError::Tell(QStringLiteral("the toolkit stops the program: ") + message);
  } else {
    recent.append(message);
    if (recent.size() > kRecentKept) recent.removeFirst();
  }
  if (sink) sink(QStringLiteral("Qt: ") + message);
  inside = false;
}
}  // namespace

void ToolkitMessages::Install(Sink given) {
  sink = std::move(given);
  qInstallMessageHandler(handle);
}
