#include "browser/wPicProperties.h"

#include "browser/wImageBrowser.h"
#include "capture/FinalShot.h"
#include "capture/GlobalCapture.h"
#include "capture/ImageCache.h"
#include "platform/dialogs/DialogKeys.h"
#include "platform/dialogs/LayoutTabOrder.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/dialogs/ProgramWindows.h"
#include "platform/dialogs/TablessText.h"
#include "platform/dialogs/WindowPlacement.h"
#include "shell/LocalizedStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& place, Qt::Alignment align) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  l->setGeometry(place);
  l->setAlignment(align | Qt::AlignVCenter);
  return l;
}

void rule(QWidget* parent, const char* name, const QRect& place) {
  auto* line = new QFrame(parent);
  line->setObjectName(QLatin1String(name));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(place);
}

// Whether a key pressed in an edit field is typed into it: it types text, or it edits or moves in
// the field (the arrows too, also where they change nothing). Tab and Shift+Tab go to the next
// control, Return and Escape press Save and Cancel, a modifier alone only waits for the key it
// goes with, and a key the field has no use for (a function key, a shortcut of the menus) is not
// typed, so none of these turns a mark on.
bool typedIntoField(const QKeyEvent* key) {
  switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      return true;
    default:
      break;
  }
  // The editing commands a field takes as its own.
  for (const QKeySequence::StandardKey command :
       {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll, QKeySequence::Cut, QKeySequence::Copy,
        QKeySequence::Paste, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine})
    if (key->matches(command)) return true;
  // Text, as a field takes it: not with Control held (that is a command), a printable character.
  const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
  if (held == Qt::ControlModifier || held == (Qt::ControlModifier | Qt::ShiftModifier)) return false;
  const QString text = key->text();
  return !text.isEmpty() && text.at(0).isPrint();
}
}  // namespace

wPicProperties::wPicProperties() {
  setObjectName(QStringLiteral("wPicProperties"));
  setWindowTitle(LocalizedStrings::kPictureSettings());
  setAttribute(Qt::WA_DeleteOnClose);
  // A dialog's kind: only a dialog can be transient for the window it was opened from.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(342, 338);

  label(this, "StaticText9", LocalizedStrings::kCaptureDate().trimmed(), QRect(20, 14, 88, 20), Qt::AlignLeft);
  rule(this, "Separator3", QRect(120, 22, 195, 4));
  label(this, "StaticText1", LocalizedStrings::kDate(), QRect(57, 38, 70, 22), Qt::AlignRight);
  datetext = label(this, "datetext", QStringLiteral("<capture date>"), QRect(139, 38, 176, 22), Qt::AlignLeft);

  label(this, "StaticText7", LocalizedStrings::kCursor(), QRect(20, 77, 53, 20), Qt::AlignLeft);
  rule(this, "Separator1", QRect(75, 85, 240, 4));
  CheckBox1 = new QCheckBox(LocalizedStrings::kVisible(), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(139, 102, 80, 20);
  CheckBox1->setChecked(true);
  label(this, "StaticText2", LocalizedStrings::kPosition(), QRect(57, 135, 70, 22), Qt::AlignRight);
  EditField2 = new QLineEdit(QStringLiteral("512, 634"), this);
  EditField2->setObjectName(QStringLiteral("EditField2"));
  EditField2->setGeometry(139, 135, 176, 22);

  label(this, "StaticText8", LocalizedStrings::kWatermark(), QRect(20, 174, 80, 20), Qt::AlignLeft);
  rule(this, "Separator2", QRect(102, 182, 213, 4));
  CheckBox2 = new QCheckBox(LocalizedStrings::kVisible(), this);
  CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
  CheckBox2->setGeometry(139, 199, 80, 20);
  CheckBox2->setChecked(true);
  label(this, "StaticText4", LocalizedStrings::kPosition(), QRect(57, 231, 70, 22), Qt::AlignRight);
  // Rows in the order of the watermark position codes 0 to 4.
  PopupMenu1 = new QComboBox(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->addItems({LocalizedStrings::kTopRight(), LocalizedStrings::kTopLeft(), LocalizedStrings::kBottomRight(),
                        LocalizedStrings::kBottomLeft(), LocalizedStrings::kCentered()});
  PopupMenu1->setGeometry(139, 232, 176, 20);
  label(this, "StaticText5", LocalizedStrings::kText(), QRect(57, 265, 70, 22), Qt::AlignRight);
  EditField3 = new QLineEdit(QStringLiteral("<date>, <time>"), this);
  EditField3->setObjectName(QStringLiteral("EditField3"));
  EditField3->setGeometry(139, 265, 176, 22);

  PushButton2 = new QPushButton(LocalizedStrings::kCancel(), this);
  PushButton2->setObjectName(QStringLiteral("PushButton2"));
  PushButton2->setGeometry(165, 299, 69, 20);
  PushButton2->setAutoDefault(false);
  PushButton1 = new QPushButton(LocalizedStrings::kSave(), this);
  PushButton1->setObjectName(QStringLiteral("PushButton1"));
  PushButton1->setGeometry(246, 299, 69, 20);
  PushButton1->setDefault(true);

  // Both fields take no tabs, whatever road text comes by; every road that changes their text
  // counts as an edit: a paste from the field's menu or the middle button, a drop, an undo tick
  // the box as a typed key does (a text set by the program is no edit).
  for (QLineEdit* field : {EditField2, EditField3}) {
    field->setValidator(new TablessText(field));
    field->installEventFilter(this);
  }
  connect(EditField2, &QLineEdit::textEdited, this, [this] { EditField2_KeyDown(); });
  connect(EditField3, &QLineEdit::textEdited, this, [this] { EditField3_KeyDown(); });
  connect(PushButton1, &QPushButton::clicked, this, &wPicProperties::PushButton1_Action);
  connect(PushButton2, &QPushButton::clicked, this, &wPicProperties::PushButton2_Action);
  DialogKeys::Install(this, PushButton2);
  LayoutTabOrder::Apply(this);
  WindowPlacement::CentreOnMainScreen(this);
}

bool wPicProperties::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && typedIntoField(static_cast<QKeyEvent*>(event))) {
    if (watched == EditField2) return EditField2_KeyDown();
    if (watched == EditField3) return EditField3_KeyDown();
  }
  return QWidget::eventFilter(watched, event);
}

bool wPicProperties::EditField2_KeyDown() {
  CheckBox1->setChecked(true);
  return false;
}

bool wPicProperties::EditField3_KeyDown() {
  CheckBox2->setChecked(true);
  return false;
}

void wPicProperties::InitWith(const std::shared_ptr<FinalShot>& s, QWidget* over) {
  shot = s;
  if (shot) shot->FillFields(*this);
  // It belongs to the window it was opened from, as its dialog, but lives on its own: transient for
  // that window without being owned by it, so closing the browser leaves it open.
  WindowPlacement::TransientFor(this, over);
  // Centred on that window's monitor, as it would be on the main one with no window; one already
  // open stays where it is.
  if (!isVisible()) WindowPlacement::CentreOnScreenOf(this, over);
  ShowInFront(this);
}

void wPicProperties::PushButton1_Action() {
  ImageCache* cache = GlobalCapture::GlobalCache;
  // A message below waits on the user; this window may go meanwhile.
  QPointer<class wPicProperties> self(this);
  if (shot && cache && !cache->Contains(shot)) {
    // Deleted from the browser while this dialog waited: there is nothing left to keep them in.
    MessageBoxes::Show(QStringLiteral("This shot was deleted while its picture settings were open, so the changes "
                                      "were not kept."),
                       this);
    if (self) close();
    return;
  }
  if (shot) {
    shot->ReadFields(*this);
    // Kept at once: a crash before the next index write would lose the edits.
    if (cache && !cache->SavePicData())
      MessageBoxes::Show(
          QStringLiteral("The picture settings are changed but could not be stored in the image cache's index."), this);
    if (!self) return;
  }
  class wImageBrowser* browser = wImageBrowser();
  if (!browser->isVisible()) browser->Show();
  browser->DoPreview();
  close();
}

void wPicProperties::PushButton2_Action() { close(); }

class wPicProperties* wPicProperties() {
  return OneWindow<class wPicProperties>();
}
