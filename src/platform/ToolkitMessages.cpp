#include "platform/ToolkitMessages.h"

#include "platform/StandardError.h"

#include <QtGlobal>

namespace {
ToolkitMessages::Sink sink;

void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // A message the sink itself causes (a failed write of the log, say) must not come round again.
  thread_local bool inside = false;
  if (inside) return;
  inside = true;
  if (type == QtFatalMsg) StandardError::Tell(QStringLiteral("the toolkit stops the program: ") + message);
  if (sink) sink(QStringLiteral("Qt: ") + message);
  inside = false;
}
}  // namespace

void ToolkitMessages::Install(Sink given) {
  sink = std::move(given);
  qInstallMessageHandler(handle);
}
