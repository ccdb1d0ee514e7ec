/*
 * Builds the image browser's fixed toolbar of Save, Copy, Info and Print, with a separator before
 * Info. Each command is a QAction with an object name, a localized caption under its icon, and an
 * icon from the desktop theme or, failing that, a project picture.
 */
#include "browser/ImageTools.h"

#include "shell/LocalizedStrings.h"
#include "shell/ProjectPictures.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>

namespace {
// The desktop's icon for the command when its theme has one, else our own picture.
QIcon themedIcon(const char* themeName, QImage* own) {
  // A null picture leaves the fallback empty, so a command the theme lacks then shows no icon.
  QIcon fallback;
  if (own) fallback = QIcon(QPixmap::fromImage(*own));
  return QIcon::fromTheme(QLatin1String(themeName), fallback);
}

QAction* pushItem(QToolBar* bar, const char* name, const QString& caption, const QIcon& icon) {
  QAction* item = bar->addAction(icon, caption);
  item->setObjectName(QLatin1String(name));
  // Each command starts out enabled.
  item->setEnabled(true);
  return item;
}
}  // namespace

ImageTools::ImageTools(QWidget* parent) : QToolBar(parent) {
  setObjectName(QStringLiteral("ImageTools1"));
  setMovable(false);
  setFloatable(false);
  // Always there: nothing may offer to hide it.
  toggleViewAction()->setVisible(false);
  toggleViewAction()->setEnabled(false);
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  SaveItem = pushItem(this, "SaveItem", LocalizedStrings::kSave(),
                      themedIcon("document-save", ProjectPictures::RightArrowToolbarImage()));
  CopyItem = pushItem(this, "CopyItem", LocalizedStrings::kMenuCopy(),
                      themedIcon("edit-copy", ProjectPictures::clippad()));
  // The separator is an action too; its name lets it be found like the items.
  ToolItem1 = addSeparator();
  ToolItem1->setObjectName(QStringLiteral("ToolItem1"));
  InfoItem = pushItem(this, "InfoItem", LocalizedStrings::kInfo(),
                      themedIcon("document-properties", ProjectPictures::Signature()));
  PrintItem = pushItem(this, "PrintItem", LocalizedStrings::kPrint(),
                       themedIcon("document-print", ProjectPictures::print()));
}
