#include "platform/dialogs/SaveQuestion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
SaveQuestion::Handler handler;
}  // namespace

namespace SaveQuestion {
Answer Ask(const QString& text, const QString& detail, QWidget* over) {
  if (handler) return handler(text);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return Answer::Cancel;
  QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, over);
  box.setInformativeText(detail);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  switch (box.exec()) {
  case QMessageBox::Save:
    return Answer::Save;
  case QMessageBox::Discard:
    return Answer::Discard;
  default:
    return Answer::Cancel;
  }
}

void SetHandler(Handler h) { handler = std::move(h); }
}  // namespace SaveQuestion
