#include "platform/dialogs/ReplaceQuestion.h"

#include "platform/dialogs/WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

namespace {
ReplaceQuestion::Handler handler;
}  // namespace

namespace ReplaceQuestion {
bool Ask(const QString& path, QWidget* over) {
  if (handler) return handler(path);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  // Owned by over's window, which takes it along should it go while the question waits: then
  // nothing is replaced.
  QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(),
                                              QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                                                  .arg(QDir::toNativeSeparators(QFileInfo(path).fileName())),
                                              QMessageBox::Yes | QMessageBox::No, WindowPlacement::OwnerWindow(over));
  box->setDefaultButton(QMessageBox::No);
  box->setEscapeButton(QMessageBox::No);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  // Centred at its own size, which the box otherwise settles only as it shows.
  box->adjustSize();
  WindowPlacement::CentreOver(box, over);
  const bool yes = box->exec() == QMessageBox::Yes && box;
  delete box;
  return yes;
}

void SetHandler(Handler h) { handler = std::move(h); }
}  // namespace ReplaceQuestion
