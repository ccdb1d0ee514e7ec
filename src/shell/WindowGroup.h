#pragma once
#include <QList>
#include <QPointer>
#include <QWidget>
#include <cstdint>

// A window group that does nothing: it takes a level and windows, keeps neither, and reports
// level 0. Windows that must float raise themselves through the platform instead.
class WindowGroup {
public:
  WindowGroup();
  explicit WindowGroup(QWidget* window);
  ~WindowGroup();

  int32_t GetLevel() const;
  void SetLevel(int32_t level);
  void AddWindow(QWidget* window);
  void Close();

  // Declared for the group's users; no operation reads or fills them.
  int32_t GroupID = 0;
  bool CustomGroup = false;
  QList<QPointer<QWidget>> groupwindows;
};
