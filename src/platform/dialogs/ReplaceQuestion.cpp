#include "platform/dialogs/ReplaceQuestion.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {
ReplaceQuestion::Handler handler;
}  // namespace

namespace ReplaceQuestion {
bool Ask(const QString& path, QWidget* over) {
  if (handler) return handler(path);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                  QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                      .arg(QDir::toNativeSeparators(QFileInfo(path).fileName())),
                  QMessageBox::Yes | QMessageBox::No, over);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  return box.exec() == QMessageBox::Yes;
}

void SetHandler(Handler h) { handler = std::move(h); }
}  // namespace ReplaceQuestion
