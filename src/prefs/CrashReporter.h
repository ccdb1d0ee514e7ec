#pragma once
#include <QWidget>

class QPlainTextEdit;

// The crash reporter window, which offers the previous run's debug log.
class CrashReporter : public QWidget {
  Q_OBJECT
public:
  CrashReporter();
  // Puts the log into "EditField1" and shows the window.
  void ReportCrash(const QString& log);

private:
  QPlainTextEdit* EditField1;
};

// The accessor: the open crash reporter, or a new one centred on the main screen.
CrashReporter* CrashReporter();
