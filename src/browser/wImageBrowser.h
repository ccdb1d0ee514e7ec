#pragma once
#include <QImage>
#include <QWidget>

#include "shell/MenuWindow.h"

#include <memory>
#include <vector>

class FinalShot;
class PrinterSetup;
class QLabel;
class QScrollBar;
class ThumbViewer;

// The image browser: the thumbnail strip "Thumbnails", its scroll bar "ScrollBar1" and the
// preview "Canvas1" of the shot the strip last reported.
class wImageBrowser : public QWidget, public MenuWindow {
  Q_OBJECT
public:
  wImageBrowser();
  ~wImageBrowser() override;

  // Page Setup always; Save, Copy and Print while shots are selected.
  void EnableMenuItems() override;
  // FileSave, EditCopy, FilePageSetup and FilePrint act on the selected shots; none is consumed.
  bool MenuHandler(const QString& itemName) override;
  // Shows the window in front of the application's other windows.
  void Show();

  void Thumbnails_Open();
  void Thumbnails_SelectImage(const std::shared_ptr<FinalShot>& shot);
  void Thumbnails_NewMaxOffset(int32_t offset);
  void ScrollBar1_ValueChanged(int value);
  void SetSelected(const std::vector<std::shared_ptr<FinalShot>>& shots, const std::shared_ptr<FinalShot>& shot);
  // Shows the processed picture of LastImage, fitted into the preview.
  void DoPreview();

  ThumbViewer* Thumbnails;
  QScrollBar* ScrollBar1;
  QLabel* Canvas1;
  QLabel* picsize;

  std::vector<std::shared_ptr<FinalShot>> SelectedImages;
  std::shared_ptr<FinalShot> LastImage;
  QImage CurrentlyDisplayedImage;
  // The page setup, made on the first Page Setup or Print and kept while the window is open.
  std::unique_ptr<PrinterSetup> p;

protected:
  void resizeEvent(QResizeEvent* event) override;
};

// The accessor: the open image browser, or a new one.
class wImageBrowser* wImageBrowser();
