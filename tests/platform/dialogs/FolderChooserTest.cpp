#include "platform/dialogs/FolderChooser.h"

#include "support/HangGuard.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

// With no chooser installed the real dialog opens at the folder it is given, not at the process's
// working folder.
TEST(FolderChooser, TheDialogOpensAtTheStartFolder) {
  QTemporaryDir start;
  ASSERT_TRUE(start.isValid());
  ASSERT_NE(QDir::currentPath(), start.path());
  FolderChooser::SetChooser({});
  QString shown;
  bool seen = false;
  // Looks for the dialog once it is up, reads where it is, and cancels it.
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(top);
      if (!dialog || !dialog->isVisible()) continue;
      seen = true;
      shown = dialog->directory().absolutePath();
      look.stop();
      dialog->reject();
      return;
    }
  });
  look.start(20);
  QString chosen;
  {
    HangGuard guard("the folder dialog was never found to be cancelled", std::chrono::seconds(10));
    chosen = FolderChooser::Choose(nullptr, "Pick a folder", start.path());
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(shown.toStdString(), start.path().toStdString());
  EXPECT_TRUE(chosen.isEmpty()) << "cancelled, yet chose " << chosen.toStdString();
}
