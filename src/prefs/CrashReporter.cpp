#include "prefs/CrashReporter.h"

#include "shell/LocalizedStrings.h"
#include "shell/MenuBar1.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

CrashReporter::CrashReporter() {
  setObjectName(QStringLiteral("CrashReporter"));
  setWindowTitle(LocalizedStrings::kReportCrash());
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  MenuBar1()->AttachTo(this);
  EditField1 = new QPlainTextEdit(this);
  EditField1->setObjectName(QStringLiteral("EditField1"));
  layout->addWidget(EditField1);
  resize(480, 320);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

void CrashReporter::ReportCrash(const QString& log) {
  EditField1->setPlainText(log);
  show();
}

class CrashReporter* CrashReporter() {
  static QPointer<class CrashReporter> window;
  if (!window) window = new class CrashReporter();
  return window;
}
