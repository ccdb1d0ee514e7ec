#pragma once
#include <QDateTime>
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

  // The commands on the chosen shots (wImageBrowserCommands.cpp).
  // One shot: saved in the remembered format; several: the batch export window.
  void DoSave();
  bool _FileSave_Action();
  // A press in the preview, then each move while held: the previewed picture dragged out as a
  // JPEG file and as a picture.
  void Canvas1_MouseDown(int x, int y);
  void Canvas1_MouseDrag(int x, int y);
  bool _FilePageSetup_Action();
  bool _FilePrint_Action();
  // Every chosen shot, one a page.
  void DoPrint();
  bool _EditCopy_Action();
  void copyImage();
  void showInfo();
  void RevealInFinder();
  void doDelete();
  // Opens each chosen shot's file with the desktop's default program (creator codes have no
  // counterpart here).
  void OpenSelectionWithCreator(const QString& creator);
  void BuildSendToMenu();
  // The file a drag-out at that local time writes: "Y-M-D-h-m.jpg" in our folder inside the
  // temporary folder, or "Y-M-D-h-m-N.jpg" with the first N from 2 whose name is free. Empty
  // when the folder cannot be had.
  static QString DragOutFile(const QDateTime& localTime);

  ThumbViewer* Thumbnails;
  QScrollBar* ScrollBar1;
  QLabel* Canvas1;
  QLabel* picsize;

  std::vector<std::shared_ptr<FinalShot>> SelectedImages;
  std::shared_ptr<FinalShot> LastImage;
  QImage CurrentlyDisplayedImage;
  // The page setup, made on the first Page Setup or Print and kept while the window is open.
  std::unique_ptr<PrinterSetup> p;
  // The answer of the last delete confirmation.
  bool AllowDelete = false;
  // Where the last press in the preview was, in its coordinates.
  int32_t clickX = 0;
  int32_t clickY = 0;

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  // Set by a press in the preview, cleared by the drag it starts: one press, one drag at most.
  bool dragArmed_ = false;
};

// The accessor: the open image browser, or a new one.
class wImageBrowser* wImageBrowser();
