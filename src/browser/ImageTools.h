#pragma once
#include <QToolBar>

class QAction;

// The image browser's toolbar: Save, Copy, a separator, Info and Print. Each item is an action
// named as the item ("SaveItem", ...); a click reports the item through actionTriggered.
class ImageTools : public QToolBar {
  Q_OBJECT
public:
  explicit ImageTools(QWidget* parent = nullptr);

  QAction* SaveItem;
  QAction* CopyItem;
  QAction* ToolItem1;
  QAction* InfoItem;
  QAction* PrintItem;
};
