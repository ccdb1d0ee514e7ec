/*
 * Shows that WindowGroup ignores its level and keeps no windows, yet hides the window on Close.
 * Also shows when BetterCheckbox emits Action: on a user click and on the inherited setChecked,
 * but not on SetValue.
 */
#include "shell/BetterCheckbox.h"
#include "shell/WindowGroup.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

TEST(WindowGroup, KeepsNothingAndReportsLevelZero) {
  QWidget window;
  {
    WindowGroup group(&window);
    group.SetLevel(1001);
    EXPECT_EQ(group.GetLevel(), 0);
    group.AddWindow(&window);
    EXPECT_TRUE(group.groupwindows.isEmpty());
    group.Close();
  }
  EXPECT_FALSE(window.isVisible());
}

TEST(BetterCheckbox, ClickRaisesActionButSetValueDoesNot) {
  BetterCheckbox box(QStringLiteral("Show Dock Icon"));
  box.resize(160, 30);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  int actions = 0;
  bool autoSetInHandler = true;
  QObject::connect(&box, &BetterCheckbox::Action, [&] {
    ++actions;
    // Records autoSet while the handler runs, to see its value during the click.
    autoSetInHandler = box.autoSet;
  });

  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(10, 15));
  EXPECT_EQ(actions, 1);
  EXPECT_TRUE(box.isChecked());
  EXPECT_FALSE(autoSetInHandler);

  box.SetValue(false);
  EXPECT_FALSE(box.isChecked());
  box.SetValue(true);
  EXPECT_TRUE(box.isChecked());
  EXPECT_EQ(actions, 1);
  // SetValue leaves autoSet false, the same as after a click.
  EXPECT_FALSE(box.autoSet);

  box.setChecked(false);  // the inherited setter is not quiet
  EXPECT_EQ(actions, 2);
}

TEST(BetterCheckbox, WithoutAHandlerAClickOnlyChangesTheValue) {
  BetterCheckbox box;
  box.resize(40, 30);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(10, 15));
  EXPECT_TRUE(box.isChecked());
  EXPECT_FALSE(box.autoSet);
}
