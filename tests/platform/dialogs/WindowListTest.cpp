#include "platform/dialogs/WindowList.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// The front window is the one shown or activated last, whatever order Qt keeps its windows in.
TEST(WindowList, FrontIsTheWindowShownOrActivatedLast) {
  WindowList::Track();
  std::unique_ptr<QWidget> windows[4];
  for (auto& w : windows) {
    w = std::make_unique<QWidget>();
    w->resize(100, 80);
    w->show();
  }
  EXPECT_EQ(WindowList::Front(), windows[3].get());
  struct Step {
    int index;
    bool activate;  // else hidden and shown again
  } steps[] = {{1, true}, {0, false}, {2, true}, {1, false}};
  for (const Step& step : steps) {
    QWidget* w = windows[step.index].get();
    if (step.activate) {
      w->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    } else {
      w->hide();
      w->show();
    }
    EXPECT_EQ(WindowList::Front(), w) << "after step with window " << step.index;
  }
  // Closing the front window leaves the one before it in front.
  windows[1]->hide();
  EXPECT_EQ(WindowList::Front(), windows[2].get());
  const QList<QWidget*> order = WindowList::Windows();
  EXPECT_EQ(order, (QList<QWidget*>{windows[3].get(), windows[0].get(), windows[2].get()}));
}
