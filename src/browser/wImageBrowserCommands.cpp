// The image browser's commands on the chosen shots: save and drag out, print, copy, info,
// reveal and delete.
#include "browser/wImageBrowser.h"

#include "browser/ThumbViewer.h"
#include "browser/wAskDelete.h"
#include "browser/wPicExporter.h"
#include "browser/wPicProperties.h"
#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "platform/dialogs/Canvas.h"
#include "platform/Clock.h"
#include "platform/dialogs/CompletedName.h"
#include "platform/desktop/DragItem.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/desktop/FileManager.h"
#include "platform/Keyboard.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/pictures/PictureFile.h"
#include "platform/pictures/PrinterSetup.h"
#include "platform/dialogs/ProgramWindows.h"
#include "platform/pictures/QTGraphicsExporter.h"
#include "platform/dialogs/WindowPlacement.h"
#include "platform/desktop/UserFolders.h"
#include "platform/ValueText.h"
#include "shell/FileTypes.h"
#include "shell/LocalizedStrings.h"
#include "shell/PreferenceManager.h"
#include "shell/RunTools.h"
#include "shell/VectorStorage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

#include <unistd.h>

namespace {
// QuickTime's "high" quality step, what a drag-out is written at.
constexpr int32_t kDragQuality = 768;

QString pref(const char* key) {
  return QString::fromUtf8(ValueText::ToText(PreferenceManager::GetPref(QLatin1String(key))));
}

bool listed(const std::shared_ptr<FinalShot>& shot) {
  ImageCache* cache = GlobalCapture::GlobalCache;
  if (!cache || !shot) return false;
  for (int32_t i = 0; i < cache->ItemCount(); ++i)
    if (cache->GetShot(i) == shot) return true;
  return false;
}

QString shotName(const std::shared_ptr<FinalShot>& shot) { return shot->ShownName(); }

QString missingPicture() {
  return QStringLiteral("The picture of this shot cannot be read: its file in the image cache is missing or damaged.");
}

// Our own folder for drag-out files: made private to this user, and refused when something else
// (another user's folder, a link) sits at its name.
QString dragFolder() {
  const QString path = QDir(UserFolders::Temporary()).filePath(QStringLiteral("vellicor-drag-%1").arg(getuid()));
  // Made private at once: made at the umask's mode and tightened after, it would stand open to
  // others for a moment.
  const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  QDir().mkdir(path, own);  // fails, harmlessly, when something is there already
  const QFileInfo info(path);
  if (!info.isDir() || info.isSymLink() || info.ownerId() != getuid()) return {};
  QFile::setPermissions(path, own);
  return path;
}
}  // namespace

QString wImageBrowser::DragOutFile(const QDateTime& t) {
  const QString folder = dragFolder();
  if (folder.isEmpty()) return {};
  const QString stem = QStringLiteral("%1-%2-%3-%4-%5")
                           .arg(t.date().year())
                           .arg(t.date().month())
                           .arg(t.date().day())
                           .arg(t.time().hour())
                           .arg(t.time().minute());
  const QDir dir(folder);
  // An earlier drag's file may still be read by the program it was dropped on: never replaced.
  QString name = stem + QStringLiteral(".jpg");
  for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n) name = stem + QStringLiteral("-%1.jpg").arg(n);
  return dir.filePath(name);
}

bool wImageBrowser::_FileSave_Action() {
  DoSave();
  return false;
}

void wImageBrowser::DoSave() { save(ChosenNow(), false); }

// The key's own Shift says so: by the time the key is handled Shift may be up already.
void wImageBrowser::SaveWithFormat() { save(ChosenNow(), true); }

void wImageBrowser::save(const Chosen& chosen, bool askFormat) {
  if (chosen.shots.empty() || !chosen.last) return;
  if (chosen.shots.size() >= 2) {
    class wPicExporter* exporter = wPicExporter();
    // These shots, and the marks the user clicks in the strip from now on.
    exporter->TakeMarks(Thumbnails, chosen.shots);
    // Its window lives on its own, but belongs to this one as its dialogs do.
    WindowPlacement::TransientFor(exporter, this);
    PlaceOver(exporter);
    ShowInFront(exporter);
    return;
  }
  if (chosen.picture.isNull()) {
    MessageBoxes::Show(missingPicture(), this);
    return;
  }
  const QString stored = pref("exportFormat");
  std::unique_ptr<QTGraphicsExporter> exporter;
  bool askSettings = askFormat;
  if (stored == QLatin1String("NONE")) {
    MessageBoxes::Show(LocalizedStrings::kPickFormat(), this);
    exporter = GetQTGraphicsExporter(QStringLiteral("JPEG"));
    askSettings = true;
  } else {
    exporter = GetQTGraphicsExporter(stored);
    if (!exporter) {
      // A format no longer offered: the user picks again, starting from JPEG.
      RunTools::DebugWrite(QStringLiteral("unknown format: ") + stored + QStringLiteral(", reverting to JPEG"));
      exporter = GetQTGraphicsExporter(QStringLiteral("JPEG"));
      askSettings = true;
    }
  }
  // Alt is what the first-save hint names from the Mac; Alt-clicks belong to the window manager
  // here, so Shift with Save does the same.
  Keyboard& keys = Keyboard::Current();
  if (keys.AsyncOptionKey() || keys.AsyncShiftKey()) askSettings = true;
  exporter->CompressionQuality = ValueText::ToInt(PreferenceManager::GetPref(QStringLiteral("exportQuality")));
  if (askSettings && !exporter->RequestSettings(this)) return;
  PreferenceManager::SetPref(QStringLiteral("exportFormat"), exporter->OutputFileType().toUtf8());
  PreferenceManager::SetPref(QStringLiteral("exportQuality"), exporter->CompressionQuality);

  const QString typed =
      FileDialogs::GetSaveFolderItem(exporter->NameFilter() + QStringLiteral(";;All files (*)"),
                                     QStringLiteral("Saved Screenshot.") + exporter->DefaultExtension(), this);
  if (typed.isEmpty()) return;
  // The extension tells the format: one of ours is obeyed, any other gets the chosen format's.
  QString path = typed;
  const QString code = QTGraphicsExporter::CodeForExtension(QFileInfo(path).suffix());
  if (!code.isEmpty())
    exporter->SetOutputFileType(code);
  else
    path += QStringLiteral(".") + exporter->DefaultExtension();
  // What is taken at the name is replaced only when the user said so; a link there is replaced
  // itself, never the file it names.
  if (!CompletedName::MayWrite(typed, path, this)) return;
  if (!exporter->SavePicture(path, chosen.picture))
    MessageBoxes::Show(
        QStringLiteral("The picture could not be saved as \"%1\": %2").arg(path, exporter->ErrorString()), this);
}

void wImageBrowser::Canvas1_MouseDrag(int x, int y) {
  if (!dragArmed_) return;
  if (x == clickX && y == clickY) return;
  // The shot on show when the button went down, whatever was chosen since.
  const Chosen chosen = dragChoice_;
  if (!chosen.last) return;
  dragArmed_ = false;
  if (chosen.picture.isNull()) {
    MessageBoxes::Show(missingPicture(), this);
    return;
  }
  DragItem item(Canvas1, Canvas1->rect());
  const QString file = DragOutFile(QDateTime::fromSecsSinceEpoch(Clock::Current().Seconds()).toLocalTime());
  std::unique_ptr<QTGraphicsExporter> jpeg = GetQTGraphicsExporter(QStringLiteral("JPEG"));
  jpeg->CompressionQuality = kDragQuality;
  QString failure;
  if (file.isEmpty()) {
    failure = QStringLiteral("there is no private folder for it in the temporary folder");
  } else if (jpeg->SavePicture(file, chosen.picture)) {
    item.FolderItem = file;
  } else {
    failure = jpeg->ErrorString();
  }
  item.Picture = chosen.picture;
  item.Drag();
  // Told after the drag, so the message does not break the gesture.
  if (!failure.isEmpty())
    MessageBoxes::Show(QStringLiteral("The picture could not be written as a file for dragging (%1); only the "
                                      "picture itself was dragged.")
                           .arg(failure), this);
}

bool wImageBrowser::_FilePageSetup_Action() {
  if (!p) {
    p = std::make_unique<PrinterSetup>();
    p->SetSetupString(ValueText::ToText(PreferenceManager::GetPref(QStringLiteral("printsettings"))));
  }
  p->PageSetupDialog(this);
  return false;
}

bool wImageBrowser::_FilePrint_Action() {
  DoPrint();
  return false;
}

void wImageBrowser::DoPrint() { print(ChosenNow()); }

void wImageBrowser::print(const Chosen& chosen) {
  if (chosen.shots.empty()) return;
  // Shots whose picture is gone are left out and named, before anything is printed.
  std::vector<std::shared_ptr<FinalShot>> shots;
  QStringList missing;
  for (const auto& shot : chosen.shots) {
    if (shot->GetRawImage().isNull())
      missing << shotName(shot);
    else
      shots.push_back(shot);
  }
  if (!missing.isEmpty())
    MessageBoxes::Show(QStringLiteral("These shots cannot be printed because their pictures cannot be read:\n") +
                       missing.join(QLatin1Char('\n')), this);
  if (shots.empty()) return;
  if (!p) {
    p = std::make_unique<PrinterSetup>();
    const QByteArray stored = ValueText::ToText(PreferenceManager::GetPref(QStringLiteral("printsettings")));
    if (!stored.trimmed().isEmpty()) p->SetSetupString(stored);
  }
  std::unique_ptr<PrinterGraphics> g = PrintDialogs::OpenPrinterDialog(*p, this);
  if (!g) return;
  QPointer<class wImageBrowser> self(this);
  QStringList lost;
  int pages = 0;
  for (const auto& shot : shots) {
    // Read after the dialog: a shot deleted meanwhile may have no picture left.
    const QImage picture = shot->GetProcessedImage();
    if (picture.isNull()) {
      lost << shotName(shot);
      continue;
    }
    // A page is begun only for the next picture, so no blank page ends the job.
    if (pages++ > 0) g->NextPage();
    g->DrawPictureOnPage(picture, p->Width(), p->Height());
    QCoreApplication::processEvents();
    if (!self) return;  // the window went; the printer and its job still end with g
  }
  g.reset();
  if (!lost.isEmpty())
    MessageBoxes::Show(QStringLiteral("These shots were not printed because their pictures could no longer be read:\n") +
                       lost.join(QLatin1Char('\n')), this);
}

bool wImageBrowser::_EditCopy_Action() {
  copyImage();
  return false;
}

void wImageBrowser::copyImage() { copy(ChosenNow()); }

void wImageBrowser::copy(const Chosen& chosen) {
  if (chosen.picture.isNull()) {
    if (chosen.last) MessageBoxes::Show(missingPicture(), this);
    return;
  }
  GlobalCapture::CopyToClipboard(chosen.picture);
}

void wImageBrowser::showInfo() { info(ChosenNow()); }

void wImageBrowser::info(const Chosen& chosen) {
  if (!chosen.last) return;
  // Belongs to this window: centred on its monitor, wherever the pointer rests.
  wPicProperties()->InitWith(chosen.last, this);
}

void wImageBrowser::PlaceOver(QWidget* dialog) const {
  // Centred over this window; the shared placement keeps it on the screen.
  QRect frame = dialog->frameGeometry();
  frame.moveCenter(frameGeometry().center());
  dialog->move(frame.topLeft());
}

void wImageBrowser::RevealInFinder() { reveal(ChosenNow()); }

void wImageBrowser::reveal(const Chosen& chosen) {
  const std::shared_ptr<FinalShot>& shot = chosen.last;
  if (!shot || shot->Location().isEmpty()) return;
  if (!FileManager::ShowItem(shot->Location())) {
    RunTools::DebugWrite(QStringLiteral("could not show ") + shot->Location() + QStringLiteral(" in the file manager"));
    MessageBoxes::Show(LocalizedStrings::kNoFileManager(), this);
  }
}

void wImageBrowser::doDelete() { remove(ChosenNow()); }

void wImageBrowser::remove(const Chosen& chosen) {
  if (!chosen.last) return;
  if (ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("warndelete")))) {
    RunTools::DebugWrite(QStringLiteral("warndelete is true"));
    // Only the OK button says yes: a dialog closed any other way deletes nothing.
    AllowDelete = false;
    QPointer<class wImageBrowser> self(this);
    wAskDelete::ShowModal(this);
    if (!self) return;
    if (!AllowDelete) {
      RunTools::DebugWrite(QStringLiteral("delete cancelled"));
      return;
    }
  }
  ImageCache* cache = GlobalCapture::GlobalCache;
  if (!cache) return;
  // The shots chosen when Delete was pressed: a shot taken while the question waited is not one.
  const std::vector<std::shared_ptr<FinalShot>>& shots = chosen.shots;
  // Where the first deleted shot sat: afterwards the shot that moves up into that place is chosen.
  int32_t firstIndex = -1;
  for (int32_t i = 0; i < cache->ItemCount() && firstIndex < 0; ++i)
    for (const auto& shot : shots)
      if (cache->GetShot(i) == shot) firstIndex = i;
  QStringList kept;
  QPointer<class wImageBrowser> self(this);
  for (size_t i = shots.size(); i-- > 0;) {
    cache->DeleteItem(shots[i]);
    if (listed(shots[i])) kept << shotName(shots[i]);
    QCoreApplication::processEvents();
    if (!self) break;
  }
  // The index follows at once, so deleted shots do not come back after a crash.
  cache->SavePicData();
  if (self) ChooseAfterDelete(firstIndex);
  if (!kept.isEmpty())
    MessageBoxes::Show(QStringLiteral("These shots could not be moved to the Trash and are still listed:\n") +
                       kept.join(QLatin1Char('\n')), this);
}

void wImageBrowser::ChooseAfterDelete(int32_t firstIndex) {
  ImageCache* cache = GlobalCapture::GlobalCache;
  const int32_t n = cache ? cache->ItemCount() : 0;
  // An empty cache reports that nothing is chosen from the redraw itself.
  if (n == 0 || firstIndex < 0) {
    Thumbnails->redraw();
    if (n == 0) SetSelected({}, nullptr);
    return;
  }
  // The next shot, or the previous one when the last was deleted: marks, preview, read-outs and
  // commands all follow it.
  const int32_t index = std::min(firstIndex, n - 1);
  Thumbnails->SelectImage(index);
  const int32_t pitch = Thumbnails->width() - 10;
  const int32_t top = pitch * index;
  if (top < Thumbnails->Offset || top + pitch + 10 > Thumbnails->Offset + Thumbnails->height())
    ScrollBar1->setValue(std::clamp<int32_t>(top + pitch + 10 - Thumbnails->height(), 0, Thumbnails->MaxOffset()));
}

void wImageBrowser::OpenSelectionWithCreator(const QString& creator) {
  const std::vector<std::shared_ptr<FinalShot>> shots = SelectedImages;
  QPointer<class wImageBrowser> self(this);
  QStringList unreadable;
  for (const auto& shot : shots) {
    if (shot->Location().isEmpty()) continue;
    // Handed to the desktop's default program only as a picture: a listed file of another kind
    // (a damaged index may name any file) could be a program or a launcher.
    if (!PictureFile::IsPicture(shot->Location())) {
      unreadable << shotName(shot);
      continue;
    }
    FileManager::OpenFile(shot->Location());
    QCoreApplication::processEvents();
    if (!self) return;
  }
  if (!unreadable.isEmpty())
    MessageBoxes::Show(QStringLiteral("These shots cannot be opened because their pictures cannot be read:\n") +
                       unreadable.join(QLatin1Char('\n')), this);
}

void wImageBrowser::BuildSendToMenu() {
  VectorStorage types;
  types.SetVString(ValueText::ToText(PreferenceManager::GetPref(QStringLiteral("filetypes"))));
  // Pairs of creator code and program name; no menu is built from them yet.
  if (types.Length() + 1 > 2)
    for (int32_t i = 0; i + 1 <= types.Length(); i += 2) {
      const QVariant creator = types.GetData(i);
      const QVariant program = types.GetData(i + 1);
      Q_UNUSED(creator);
      Q_UNUSED(program);
    }
}
