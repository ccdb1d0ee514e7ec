#pragma once
#include <QDateTime>
#include <QImage>
#include <QMainWindow>

#include "shell/MenuWindow.h"

#include <memory>
#include <vector>

class Canvas;
class FinalShot;
class ImageTools;
class PrinterSetup;
class QAction;
class QLabel;
class QMenu;
class QPainter;
class QScrollBar;
class ThumbViewer;

// The image browser, titled "Preview": the thumbnail strip "Thumbnails" with its scroll bar
// "ScrollBar1" at the left, the preview "Canvas1" of the processed picture of the shot the strip
// last reported, its dimensions and file size below, the toolbar "ImageTools1", a context menu
// and the File and Edit items Save, Copy, Page Setup and Print while the window is in front.
// Every change flows from the strip's events: SelectImage sets the selection and the preview,
// NewMaxOffset the scroll bar, Relist the read-outs.
class wImageBrowser : public QMainWindow, public MenuWindow {
  Q_OBJECT
public:
  // firstChoice is the shot chosen when the window opens; out of range, the first shot is.
  explicit wImageBrowser(int32_t firstChoice = 0);
  ~wImageBrowser() override;

  // Shows the window in front of the application's other windows.
  void Show();
  // Has the stored thumbnails of the newest shots made in the background, so a browser opened at
  // the newest shot draws its first rows without decoding whole pictures.
  static void PrepareNewestRows();

  // Page Setup always; Save, Copy and Print while shots are selected.
  void EnableMenuItems() override;
  // FileSave, EditCopy, FilePageSetup and FilePrint; none is consumed.
  bool MenuHandler(const QString& itemName) override;

  // Control and window events.
  void Canvas1_Open();
  // A press in the preview: remembers where, and a secondary click opens the context menu.
  bool Canvas1_MouseDown(int x, int y, bool contextual);
  // Each move with the button held after a press: the previewed picture dragged out once per
  // press, as a JPEG file and as a picture.
  void Canvas1_MouseDrag(int x, int y);
  void Canvas1_Paint(QPainter& g);
  void ContextualMenu1_Action(const QString& text);
  void Thumbnails_Relist();
  void Thumbnails_NewMaxOffset(int32_t n);
  void Thumbnails_SelectImage(const std::shared_ptr<FinalShot>& shot);
  void Thumbnails_Open();
  void ScrollBar1_ValueChanged(int value);
  void ImageTools1_Action(QAction* item);

  // Menu items while the window is in front; each returns false.
  bool _FileSave_Action();
  bool _EditCopy_Action();
  bool _FilePageSetup_Action();
  bool _FilePrint_Action();

  // The commands on the chosen shots.
  void DoSave();
  // Save with the format asked for again, as Save with Shift held: the key Control-Shift-S.
  void SaveWithFormat();
  void copyImage();
  void showInfo();
  void DoPrint();
  void doDelete();
  // After a delete: chooses the shot now at the first deleted shot's index (the next one), or
  // the last shot; nothing when the cache is empty.
  void ChooseAfterDelete(int32_t firstIndex);
  // Centres a dialog of the browser's commands over this window.
  void PlaceOver(QWidget* dialog) const;
  void RevealInFinder();
  // Opens each chosen shot's file with the desktop's default program (creator codes have no
  // counterpart here). Nothing calls it yet.
  void OpenSelectionWithCreator(const QString& creator);
  // Reads the "filetypes" pairs of creator code and program; no menu is built from them yet.
  void BuildSendToMenu();
  // The file a drag-out at that local time writes: "Y-M-D-h-m.jpg" in our folder inside the
  // temporary folder, or "Y-M-D-h-m-N.jpg" with the first N from 2 whose name is free. Empty
  // when the folder cannot be had.
  static QString DragOutFile(const QDateTime& localTime);

  void SetSelected(const std::vector<std::shared_ptr<FinalShot>>& shots, const std::shared_ptr<FinalShot>& shot);
  // Shows the processed picture of LastImage with its dimensions and file size.
  void DoPreview();
  void showApproxFileSize();
  // Shows or hides the dimension and file-size read-outs with their labels.
  void SetEnabled(bool visible);
  // A file length as the read-out shows it: whole KB up to 1024 KB, above that MB with one
  // decimal at most ("0 KB", "1024 KB", "1 MB", "1.5 MB").
  static QString ApproxFileSize(qint64 bytes);

  // What a command acts on, taken when the command is given: a shot taken by a hot key while the
  // command's dialog waits changes the browser's choice, never the command's.
  struct Chosen {
    std::vector<std::shared_ptr<FinalShot>> shots;  // SelectedImages
    std::shared_ptr<FinalShot> last;                // LastImage
    QImage picture;                                 // CurrentlyDisplayedImage
  };
  Chosen ChosenNow() const;

  Canvas* Canvas1;
  QLabel* filesize;
  QMenu* ContextualMenu1;
  QLabel* picsize;
  QLabel* StaticText1;
  QLabel* StaticText2;
  ThumbViewer* Thumbnails;
  QScrollBar* ScrollBar1;
  ImageTools* ImageTools1;

  // The selected shots in cache order, rebuilt on each report of the strip.
  std::vector<std::shared_ptr<FinalShot>> SelectedImages;
  // The shot the strip last reported: the preview's and every one-shot command's.
  std::shared_ptr<FinalShot> LastImage;
  // The processed picture of LastImage on show; null when there is none.
  QImage CurrentlyDisplayedImage;
  // The answer of the delete confirmation.
  bool AllowDelete = false;
  // The page setup, made on the first Page Setup or Print and kept while the window is open.
  std::unique_ptr<PrinterSetup> p;
  // Where the mouse last went down in the preview.
  int32_t clickX = 0;
  int32_t clickY = 0;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // The Menu key opens the shot's context menu; nothing else in the window has a menu of its own.
  void contextMenuEvent(QContextMenuEvent* event) override;
  // None: the toolkit's menu of a main window would only offer to hide the toolbar.
  QMenu* createPopupMenu() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Places the controls for the content area's size, each keeping its distance to the edges it
  // follows.
  void placeControls();
  // Save; askFormat shows the format dialog whatever keys are held by now.
  void save(const Chosen& chosen, bool askFormat);
  void print(const Chosen& chosen);
  void copy(const Chosen& chosen);
  void info(const Chosen& chosen);
  void reveal(const Chosen& chosen);
  void remove(const Chosen& chosen);
  void openContextMenu(const QPoint& globalPos);
  // The context menu from the keyboard, over the middle of the preview.
  void openContextMenuByKey();

  QWidget* content_;
  int32_t firstChoice_ = 0;
  // Set by a press in the preview, cleared by the drag it starts: one press, one drag at most.
  bool dragArmed_ = false;
  // The shot on show when the preview was pressed: what the drag that follows carries.
  Chosen dragChoice_;
  // The shot on show when the context menu opened: what its rows act on.
  Chosen menuChoice_;
};

// The accessor: the open image browser, or a new one, shown at once. A new one opens with the
// shot at firstChoice chosen and in view (a shot just taken opens it at the newest), so no other
// shot is read only to be replaced at once.
class wImageBrowser* wImageBrowser(int32_t firstChoice = 0);
