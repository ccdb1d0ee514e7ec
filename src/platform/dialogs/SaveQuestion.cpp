#include "platform/dialogs/SaveQuestion.h"

#include "platform/dialogs/WindowPlacement.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {
SaveQuestion::Handler handler;
}  // namespace

namespace SaveQuestion {
Answer Ask(const QString& text, const QString& detail, QWidget* over) {
  if (handler) return handler(text);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return Answer::Cancel;
  // Owned by over's window, which takes it along should it go while the question waits: then
  // the answer is Cancel.
  QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              WindowPlacement::OwnerWindow(over));
  box->setInformativeText(detail);
  box->setDefaultButton(QMessageBox::Save);
  box->setEscapeButton(QMessageBox::Cancel);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  // Centred at its own size, which the box otherwise settles only as it shows.
  box->adjustSize();
  WindowPlacement::CentreOver(box, over);
  const int answer = box->exec();
  const bool answered = box;
  delete box;
  if (!answered) return Answer::Cancel;
  switch (answer) {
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
