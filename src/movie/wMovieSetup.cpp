#include "movie/wMovieSetup.h"

#include "capture/GlobalCapture.h"
#include "capture/SuperSelection.h"
#include "hotkeys/KeyCombo.h"
#include "movie/FrameSeries.h"
#include "movie/MovieManager.h"
#include "movie/MovieRecorder.h"
#include "movie/MovieSettings.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/dialogs/DialogKeys.h"
#include "platform/dialogs/FittedText.h"
#include "platform/dialogs/LayoutTabOrder.h"
#include "platform/dialogs/ProgramWindows.h"
#include "platform/dialogs/WindowPlacement.h"
#include "platform/Screens.h"
#include "platform/ValueText.h"
#include "platform/dialogs/WindowList.h"
#include "platform/x11/WindowHider.h"
#include "shell/BetterCheckbox.h"
#include "shell/LocalizedStrings.h"
#include "shell/MenuBar1.h"
#include "shell/PreferenceManager.h"
#include "shell/Rect.h"
#include "shell/RunTools.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 507;
constexpr int kHeight = 167;
// The row of "100%", used when the stored row is not one of the six.
constexpr int kDefaultScaleRow = 3;
const double kScaleFactors[] = {0.25, 0.5, 0.75, 1, 2, 4};
constexpr int kScaleRows = int(sizeof kScaleFactors / sizeof kScaleFactors[0]);

QPointer<class wMovieSetup> instance;
wMovieSetup::Recorder recorder;

// Places a control given in window coordinates inside its group box.
void placeIn(QWidget* control, QGroupBox* box, int left, int top, int width, int height) {
  control->setParent(box);
  control->setGeometry(left - box->x(), top - box->y(), width, height);
}

// True when some part of the region lies on a screen. A region of zero width or height still
// counts by its line of pixels.
bool onSomeScreen(const Rect& r) {
  const QRect area(r.AbsLeft(), r.AbsTop(), std::max(1, r.AbsWidth()), std::max(1, r.AbsHeight()));
  for (const QRect& screen : Screens::Current().List())
    if (screen.intersects(area)) return true;
  return false;
}
}  // namespace

wMovieSetup::wMovieSetup() : region(std::make_shared<Rect>()) {
  setObjectName(QStringLiteral("wMovieSetup"));
  setWindowTitle(QStringLiteral("Movie Capture"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  MenuBar1()->AttachTo(this);
  auto* content = new QWidget(this);
  content->setFixedSize(kWidth, kHeight);
  layout->addWidget(content);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  GroupBox1 = new QGroupBox(LocalizedStrings::kMovieSettings(), content);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setFont(FittedText::Weighted(GroupBox1->font(), true));
  GroupBox1->setGeometry(161, 14, 324, 101);
  PushButton1 = new QPushButton(LocalizedStrings::kStart(), content);
  PushButton1->setObjectName(QStringLiteral("PushButton1"));
  PushButton1->setGeometry(430, 127, 55, 20);
  PushButton1->setEnabled(false);
  PushButton1->setDefault(true);
  followmouse = new BetterCheckbox(LocalizedStrings::kFollowMouse());
  followmouse->setObjectName(QStringLiteral("followmouse"));
  followmouse->setFont(FittedText::Sized(font(), 12));
  placeIn(followmouse, GroupBox1, 364, 44, 100, 20);
  followmouse->setChecked(true);
  StaticText3 = new QLabel(LocalizedStrings::kMovieInstructions(), content);
  StaticText3->setObjectName(QStringLiteral("StaticText3"));
  StaticText3->setGeometry(20, 128, 276, 20);
  StaticText3->setFont(FittedText::Sized(font(), 11, true));
  StaticText3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  StaticText3->setStyleSheet(QStringLiteral("color: rgb(124, 124, 124)"));
  PushButton3 = new QPushButton(LocalizedStrings::kSelectRegion(), content);
  PushButton3->setObjectName(QStringLiteral("PushButton3"));
  PushButton3->setGeometry(308, 127, 110, 20);
  PushButton3->setDefault(true);
  StaticText4 = new QLabel(LocalizedStrings::kFrameRate());
  StaticText4->setObjectName(QStringLiteral("StaticText4"));
  StaticText4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  placeIn(StaticText4, GroupBox1, 180, 44, 80, 20);
  EditField1 = new QLineEdit(QStringLiteral("20"));
  EditField1->setObjectName(QStringLiteral("EditField1"));
  EditField1->setToolTip(
      QStringLiteral("Enter the framerate you desire. This may only be achieved with smaller regions."));
  placeIn(EditField1, GroupBox1, 272, 44, 80, 20);
  RadioButton1 = new QRadioButton(LocalizedStrings::kMemory(), content);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton1->setGeometry(38, 44, 90, 20);
  RadioButton1->setChecked(true);
  RadioButton1->setToolTip(QStringLiteral("Faster recording, but shorter movies."));
  RadioButton2 = new QRadioButton(LocalizedStrings::kHarddrive(), content);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  RadioButton2->setGeometry(38, 76, 90, 20);
  RadioButton2->setToolTip(QStringLiteral("Allows much longer movies, but at a lower framerate."));
  CheckBox1 = new BetterCheckbox(LocalizedStrings::kIncludeMouse());
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setFont(FittedText::Sized(font(), 12));
  placeIn(CheckBox1, GroupBox1, 364, 79, 110, 20);
  CheckBox1->setChecked(true);
  PopupMenu1 = new QComboBox();
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                        QStringLiteral("200%"), QStringLiteral("400%")});
  placeIn(PopupMenu1, GroupBox1, 272, 76, 80, 20);
  PopupMenu1->setCurrentIndex(0);
  // Behind the group box of the rate and scale, as the radio buttons lie on it.
  GroupBox2 = new QGroupBox(LocalizedStrings::kMemory(), content);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  GroupBox2->setFont(GroupBox1->font());
  GroupBox2->setGeometry(20, 14, 129, 101);
  GroupBox2->lower();
  StaticText1 = new QLabel(LocalizedStrings::kScale());
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  placeIn(StaticText1, GroupBox1, 180, 76, 80, 20);
  // The controls inside the group boxes keep the window's normal weight.
  for (QWidget* w : GroupBox1->findChildren<QWidget*>()) w->setFont(FittedText::Weighted(w->font(), false));

  connect(EditField1, &QLineEdit::textChanged, this, &wMovieSetup::EditField1_TextChange);
  connect(followmouse, &BetterCheckbox::Action, this, &wMovieSetup::followmouse_Action);
  connect(CheckBox1, &BetterCheckbox::Action, this, &wMovieSetup::CheckBox1_Action);
  connect(PopupMenu1, qOverload<int>(&QComboBox::currentIndexChanged), this, &wMovieSetup::PopupMenu1_Change);
  connect(PushButton3, &QPushButton::clicked, this, &wMovieSetup::PushButton3_Action);
  connect(PushButton1, &QPushButton::clicked, this, &wMovieSetup::PushButton1_Action);
  DialogKeys::Install(this);
  LayoutTabOrder::Apply(this);

  // The overlay reaches the window that is open at its acceptance, through the accessor.
  SuperSelection::SetMovieRegionTarget([](const std::shared_ptr<Rect>& selection) {
    if (selection) ::wMovieSetup()->region = selection;
  });

  StaticText3_Open();
  EditField1_Open();
  followmouse_Open();
  CheckBox1_Open();
  PopupMenu1_Open();
  Open();
  adjustSize();
  WindowPlacement::CentreOnMainScreen(this);
}

wMovieSetup::~wMovieSetup() = default;

void wMovieSetup::Show() {
  ShowInFront(this);
}

void wMovieSetup::SetRecorder(Recorder r) { recorder = std::move(r); }

double wMovieSetup::GetScaleFactor() const {
  const int row = PopupMenu1->currentIndex();
  return row >= 0 && row < kScaleRows ? kScaleFactors[row] : 0;
}

void wMovieSetup::StaticText3_Open() {
  const QString key = GlobalCapture::key_invoke ? GlobalCapture::key_invoke->GetString() : QString();
  StaticText3->setText(key.isEmpty() ? QStringLiteral("No key ends a movie: set Show Main Window in Preferences.")
                                     : QStringLiteral("To end movie, press ") + key + QStringLiteral("."));
  // A key with several modifiers would push the line's start out of its one-line frame.
  FittedText::Fit(StaticText3);
}

void wMovieSetup::EditField1_Open() { EditField1->setCursorPosition(int(EditField1->text().size())); }

void wMovieSetup::EditField1_TextChange() {
  PushButton3->setEnabled(ValueText::ToDouble(EditField1->text().toUtf8()) > 0.0);
}

void wMovieSetup::followmouse_Open() {
  followmouse->setChecked(ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("MovieFollowMouse"))));
}

void wMovieSetup::followmouse_Action() {
  PreferenceManager::SetPref(QStringLiteral("MovieFollowMouse"), followmouse->isChecked());
}

void wMovieSetup::CheckBox1_Open() {
  CheckBox1->setChecked(ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("showcursor"))));
}

void wMovieSetup::CheckBox1_Action() { PreferenceManager::SetPref(QStringLiteral("showcursor"), CheckBox1->isChecked()); }

void wMovieSetup::PopupMenu1_Open() {
  int row = ValueText::ToInt(PreferenceManager::GetPref(QStringLiteral("movieScalePreference")));
  // A stored row that is not one of the six would leave no scale chosen and record nothing.
  if (row < 0 || row >= kScaleRows) row = kDefaultScaleRow;
  PopupMenu1->setCurrentIndex(row);
}

void wMovieSetup::PopupMenu1_Change(int row) {
  PreferenceManager::SetPref(QStringLiteral("movieScalePreference"), row);
}

void wMovieSetup::Open() {
  region = std::make_shared<Rect>();
  LoadLastRegion();
}

void wMovieSetup::LoadLastRegion() {
  const QByteArray s = PreferenceManager::GetPref(QStringLiteral("movieregion")).toByteArray();
  if (s.isEmpty()) return;
  auto restored = std::make_shared<Rect>();
  restored->Deserialize(s);
  // A region left from another screen layout would record only black.
  if (!restored->isEmpty() && !onSomeScreen(*restored)) {
    RunTools::DebugWrite(QStringLiteral("The stored movie region lies outside every screen."));
    restored = std::make_shared<Rect>();
  }
  region = restored;
  PushButton1->setEnabled(!region->isEmpty());
  PushButton3->setDefault(false);
}

void wMovieSetup::PushButton3_Action() {
  QPointer<class wMovieSetup> self(this);
  // The frozen picture is grabbed next: the window, and the frame a window manager put around it,
  // must be gone from the screen first.
  WindowHider::HideUntilOffScreen(this);
  if (!self) return;
  const QList<QRect> screens = Screens::Current().List();
  const QImage picture = GlobalCapture::CaptureScreen(0);
  if (picture.isNull()) {
    // The grab has shown its capture-error message; nothing to select on: back to the window.
    if (self) Show();
    return;
  }
  class SuperSelection* overlay = SuperSelection();
  // The capture keys stay quiet while the overlay is up, as during a region shot.
  RunTools::SetAppState(3);
  if (!overlay->InitMovieSelector(picture, screens.isEmpty() ? QRect() : screens.first())) {
    if (self) Show();
    return;
  }
  SuperSelection()->ShowModal();
  if (!self) return;
  PushButton1->setEnabled(!region->isEmpty());
  PushButton3->setDefault(!PushButton1->isEnabled());
  PreferenceManager::SetPref(QStringLiteral("movieregion"), region->Serialize());
  Show();
}

void wMovieSetup::PushButton1_Action() {
  const double scale = GetScaleFactor();
  const int32_t rate = MovieSettings::ToInt32(ValueText::ToDouble(EditField1->text().toUtf8()));
  auto settings = std::make_shared<MovieSettings>();
  settings->Bounds = region;
  settings->DesiredFrameRate = rate;
  settings->FrameLimit = MaxFrames();
  settings->ScaleFactor = scale;
  settings->ShowMouse = CheckBox1->isChecked();
  settings->TrackMouse = followmouse->isChecked();
  settings->UseHarddrive = RadioButton2->isChecked();
  // Only the invoke key ends a recording, which holds every other way to the program: with that hot
  // key switched off nothing could stop it before its frame limit.
  if (!GlobalCapture::key_invoke || GlobalCapture::key_invoke->IsEmpty()) {
    MessageBoxes::Show(QStringLiteral("The movie could not be started: no key would end it. Set the Show Main "
                                      "Window key in Preferences, then start the movie again."),
                       this);
    return;
  }
  // Refused here, while the window is still open to correct it; "0.4" rounds to no frames at all.
  if (rate < 1) {
    MessageBoxes::Show(MovieRecorder::BadRateText(), this);
    if (instance == this) {
      EditField1->setFocus();
      EditField1->selectAll();
    }
    return;
  }
  // Refused while the window is open too: a scratch folder that is not private to the user.
  if (settings->UseHarddrive) {
    const QString problem = FrameSeries::ScratchFolderProblem();
    if (!problem.isEmpty()) {
      MessageBoxes::Show(QStringLiteral("The movie could not be started. ") + problem, this);
      return;
    }
  }
  // A movie being written needs its frames; a new recording would discard them.
  if (!MovieManager::NothingBeingWritten(this)) return;
  // A result window with an unsaved recording asks first; Cancel keeps it and calls off the start.
  QPointer<class wMovieSetup> self(this);
  if (!MovieManager::CloseResultWindows()) {
    if (self) Show();
    return;
  }
  // Every window closes, last listed first, each through its own Close handling, and is off the
  // screen, frame and all, before the first frame is grabbed.
  const QList<QWidget*> windows = WindowList::Windows();
  WindowHider::CloseUntilOffScreen(QList<QWidget*>(windows.rbegin(), windows.rend()));
  if (recorder)
    recorder(settings);
  else
    MovieManager::startRecordingMovie(settings);
}

class wMovieSetup* OpenMovieSetup() { return instance; }

class wMovieSetup* wMovieSetup() {
  if (!instance) {
    instance = new class wMovieSetup();
    instance->Show();
  }
  return instance;
}
