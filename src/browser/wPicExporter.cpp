/*
 * Exports the shots marked in the open browser's strip as numbered picture files in a folder the
 * user picks. When the window opens, Open takes the strip and its current marks, and keepMarks
 * rebuilds the marks whenever the user clicks marks in that strip. The format comes from the
 * "multisaveformat" preference, and the popup or the exporter's settings dialog can change it. The
 * autoEdit flag stops the popup's change signal from feeding back into setFormat while the code
 * itself moves the popup. Select Folder writes the files, collects any skipped or failed names
 * into one report, and closes the window.
 */
#include "browser/wPicExporter.h"

#include "browser/ThumbViewer.h"
#include "browser/wImageBrowser.h"
#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/DialogKeys.h"
#include "platform/dialogs/LayoutTabOrder.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/desktop/NewFile.h"
#include "platform/dialogs/ProgramWindows.h"
#include "platform/pictures/QTGraphicsExporter.h"
#include "shell/LocalizedStrings.h"
#include "shell/Logger.h"
#include "shell/PreferenceManager.h"
#include "platform/dialogs/PlacedControl.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
void log(const QString& line) { Logger::WriteDebugMessage(line); }
}  // namespace

// Open runs last because SetFormat needs the popup, the Settings button and the extension label to
// exist already.
wPicExporter::wPicExporter() {
  setObjectName(QStringLiteral("wPicExporter"));
  setWindowTitle(LocalizedStrings::kSaveMultipleImages());
  setAttribute(Qt::WA_DeleteOnClose);
  // A dialog's kind: only a dialog can be transient for the browser it was opened from.
  setWindowFlags(Qt::Dialog);
  resize(345, 282);

  StaticText2 = new QLabel(LocalizedStrings::kEnterBaseName(), this);
  StaticText2->setObjectName(QStringLiteral("StaticText2"));
  StaticText2->setWordWrap(true);
  StaticText2->setGeometry(20, 14, 305, 53);
  EditField1 = PlacedControl(new QLineEdit(QStringLiteral("Untitled Image"), this), "EditField1", 20, 79, 259, 22);
  StaticText7 = PlacedControl(new QLabel(QStringLiteral(".JPG"), this), "StaticText7", 285, 80, 50, 20);
  StaticText1 = new QLabel(LocalizedStrings::kSelectFormat(), this);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setWordWrap(true);
  StaticText1->setGeometry(20, 113, 305, 35);
  PopupMenu1 = new QComboBox(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  // Readable names; the codes stay what is stored.
  for (const QString& code : QTGraphicsExporter::FormatCodes())
    PopupMenu1->addItem(QTGraphicsExporter::FormatName(code), code);
  PopupMenu1->setGeometry(21, 160, 129, 20);
  PushButton1 = PlacedControl(new QPushButton(LocalizedStrings::kSettings(), this), "PushButton1", 162, 160, 80, 20);
  StaticText3 = PlacedControl(new QLabel(LocalizedStrings::kChooseFolder(), this), "StaticText3", 21, 210, 305, 20);
  PushButton2 = PlacedControl(new QPushButton(LocalizedStrings::kSelectFolder(), this), "PushButton2", 21, 242, 107, 20);
  PushButton2->setDefault(true);
  PushButton3 = PlacedControl(new QPushButton(LocalizedStrings::kCancel(), this), "PushButton3", 140, 242, 73, 20);

  // setFormat and PushButton1_Action also fire this signal when they call setCurrentIndex; they
  // set autoEdit first, so the handler then only refreshes the label.
  connect(PopupMenu1, qOverload<int>(&QComboBox::currentIndexChanged), this, &wPicExporter::PopupMenu1_Change);
  connect(PushButton1, &QPushButton::clicked, this, &wPicExporter::PushButton1_Action);
  connect(PushButton2, &QPushButton::clicked, this, &wPicExporter::PushButton2_Action);
  connect(PushButton3, &QPushButton::clicked, this, &wPicExporter::PushButton3_Action);
  DialogKeys::Install(this, PushButton3);
  LayoutTabOrder::Apply(this);
  Open();
}

wPicExporter::~wPicExporter() = default;

// If more than one browser window is found, each TakeMarks call replaces the previous one, so the
// last browser in the list wins.
void wPicExporter::Open() {
  // The open browser's marks, without making a browser when none is open.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* browser = qobject_cast<class wImageBrowser*>(window)) TakeMarks(browser->Thumbnails, browser->SelectedImages);
  // An empty or unknown preference still yields an exporter, because setFormat falls back to JPEG.
  SetFormat(QString::fromUtf8(PreferenceManager::GetPref(QStringLiteral("multisaveformat")).toByteArray()));
  // Selecting the whole base name lets the first typed key replace the default text.
  EditField1->selectAll();
}

void wPicExporter::TakeMarks(ThumbViewer* strip, const std::vector<std::shared_ptr<FinalShot>>& shots) {
  // The previous strip is disconnected first, so its clicks can no longer overwrite the marks
  // taken from the new one.
  if (strip_) disconnect(strip_, nullptr, this, nullptr);
  strip_ = strip;
  marked_ = shots;
  // Marks the user changes while this window is open count, also once the strip's window has
  // closed; a choice made in code (a new shot's, the one after a delete) does not.
  if (strip) connect(strip, &ThumbViewer::MarksClicked, this, &wPicExporter::keepMarks);
}

// Row i of the strip's selected list is looked up as cache shot i, so the strip's order must match
// the cache's. Rows whose shot the cache cannot give are skipped. With no strip or no cache, the
// marks end up empty.
void wPicExporter::keepMarks() {
  marked_.clear();
  ImageCache* cache = GlobalCapture::GlobalCache;
  if (!strip_ || !cache) return;
  for (int i = 0; i < strip_->selected.size(); ++i)
    if (strip_->selected[i])
      if (auto shot = cache->GetShot(i)) marked_.push_back(shot);
}

// Any exception from setFormat is logged and swallowed, so opening the window or changing the
// popup never throws out of this method.
void wPicExporter::SetFormat(const QString& code) {
  try {
    setFormat(code);
  } catch (...) {
    log(QStringLiteral("exception in setformat"));
  }
}

void wPicExporter::setFormat(const QString& code) {
  autoEdit = true;
  PreferenceManager::SetPref(QStringLiteral("multisaveformat"), code.toUtf8());
  Exporter = GetQTGraphicsExporter(code);
  if (!Exporter) {
    log(QStringLiteral("unknown format: ") + code + QStringLiteral(", reverting to JPEG"));
    Exporter = GetQTGraphicsExporter(QStringLiteral("JPEG"));
  }
  // For a code the popup does not list, findData returns -1 and the row is left unchanged.
  const int row = PopupMenu1->findData(code);
  if (row >= 0) PopupMenu1->setCurrentIndex(row);
  // Selecting the row already selected raises no change: the label follows the exporter anyway.
  refreshExtension();
  PushButton1->setEnabled(Exporter->HasSettingsDialog());
  autoEdit = false;
}

// The label is refreshed on both paths, whether the user picked the row or the code moved it.
void wPicExporter::PopupMenu1_Change() {
  if (!autoEdit) SetFormat(PopupMenu1->currentData().toString());
  refreshExtension();
}

void wPicExporter::refreshExtension() {
  if (Exporter) StaticText7->setText(QStringLiteral(".") + Exporter->DefaultExtension());
}

void wPicExporter::PushButton1_Action() {
  if (!Exporter->HasSettingsDialog()) {
    log(QStringLiteral("no settings for this type"));
    return;
  }
  // If the user cancels the settings dialog, the format, the preference and the popup are left
  // untouched.
  if (!Exporter->RequestSettings(this)) return;
  // The settings dialog may have picked another format: the popup, label and preference follow.
  const QString code = Exporter->OutputFileType();
  autoEdit = true;
  PreferenceManager::SetPref(QStringLiteral("multisaveformat"), code.toUtf8());
  PopupMenu1->setCurrentIndex(PopupMenu1->findData(code));
  refreshExtension();
  PushButton1->setEnabled(Exporter->HasSettingsDialog());
  autoEdit = false;
}

// For example, "a/b", "." and ".." are refused, while "..x" or a name with spaces is accepted.
QString wPicExporter::BaseNameProblem(const QString& baseName) {
  if (baseName.contains(QLatin1Char('/')) || baseName.contains(QChar(0)) || baseName == QLatin1String(".") ||
      baseName == QLatin1String(".."))
    return QStringLiteral("The base name \"%1\" cannot be used: it may not contain \"/\" or be \".\" or \"..\".")
        .arg(QString(baseName).replace(QChar(0), QLatin1Char(' ')));
  return {};
}

void wPicExporter::PushButton2_Action() {
  // A click or Return that arrives during the event processing inside the export loop is ignored
  // here.
  if (exporting_) return;
  const QString base = EditField1->text();
  const QString problem = BaseNameProblem(base);
  if (!problem.isEmpty()) {
    MessageBoxes::Show(problem, this);
    return;
  }
  // The shots when Select Folder is pressed: a shot taken while the folder dialog waits is not one.
  const std::vector<std::shared_ptr<FinalShot>> shots = marked_;
  const QString folder = FileDialogs::SelectFolder(LocalizedStrings::kChooseFolder(), this);
  if (folder.isEmpty()) return;
  const QDir dir(folder);
  ImageCache* cache = GlobalCapture::GlobalCache;
  // The number goes up only for shots still in the cache. Deleted shots leave no gap, but taken
  // and failed names still use up their number. For example, with three shots where the second was
  // deleted, the files are base1 and base2.
  int number = 0;
  QStringList existing, failed, deleted;
  // The self pointer is needed because processEvents below can close the window, and
  // WA_DeleteOnClose then deletes it.
  QPointer<class wPicExporter> self(this);
  exporting_ = true;
  PushButton2->setEnabled(false);
  for (const auto& shot : shots) {
    // A shot deleted since it was chosen is not brought back as a file; the user is told.
    if (cache && !cache->Contains(shot)) {
      deleted << shot->ShownName();
      continue;
    }
    ++number;
    // For example, base "Untitled Image" and the third kept shot give "Untitled Image3." followed
    // by the exporter's extension.
    const QString name = base + QString::number(number) + QStringLiteral(".") + Exporter->DefaultExtension();
    const QString path = dir.filePath(name);
    const QImage picture = shot->GetProcessedImage();
    // The existence check comes first, so a taken name is reported as taken even when the shot's
    // picture could not be read.
    if (NewFile::Taken(path)) {
      // Never replaced unasked, nor written through a link: the user hears which names were
      // taken and can export again.
      existing << name;
    } else if (picture.isNull()) {
      failed << name + QStringLiteral(": the shot's picture could not be read");
    } else if (!Exporter->SavePicture(path, picture, QTGraphicsExporter::Write::NewOnly)) {
      failed << name + QStringLiteral(": ") + Exporter->ErrorString();
    }
    QCoreApplication::processEvents();
    // This returns without resetting exporting_ or the button, because the window no longer
    // exists.
    if (!self) return;  // closed meanwhile
  }
  exporting_ = false;
  PushButton2->setEnabled(true);
  // The report lists deleted, then existing, then failed items, with a blank line between each
  // non-empty group. If nothing went wrong, no message is shown.
  QString report;
  if (!deleted.isEmpty())
    report += QStringLiteral("These shots were deleted from the image cache before the export and were not saved:\n") +
              deleted.join(QLatin1Char('\n'));
  if (!existing.isEmpty()) {
    if (!report.isEmpty()) report += QStringLiteral("\n\n");
    report += QStringLiteral("These files already exist and were not replaced:\n") + existing.join(QLatin1Char('\n'));
  }
  if (!failed.isEmpty()) {
    if (!report.isEmpty()) report += QStringLiteral("\n\n");
    report += QStringLiteral("These pictures could not be saved:\n") + failed.join(QLatin1Char('\n'));
  }
  if (!report.isEmpty()) MessageBoxes::Show(report, this);
  // The message box can let the window be closed meanwhile, so self is checked again before
  // calling close.
  if (self) close();
}

void wPicExporter::PushButton3_Action() { close(); }

class wPicExporter* wPicExporter() {
  return OneWindow<class wPicExporter>();
}
