/*
 * Builds the first-run welcome window: a canvas painted with a dark band, a plain-text welcome
 * label on that canvas, a check box tied to the "ShowSplash" preference, and an OK button that
 * closes the window. The constructor creates each control, runs its Open step to load its state,
 * then fits the texts, installs the dialog keys and tab order, and centres the window. Backdrop
 * renders the band once into backdrop_, which the canvas's paint callback draws as it is.
 */
#include "prefs/wSplash.h"

#include "platform/dialogs/Canvas.h"
#include "platform/dialogs/DialogKeys.h"
#include "platform/dialogs/LayoutTabOrder.h"
#include "platform/pictures/PictureMask.h"
#include "platform/dialogs/ProgramWindows.h"
#include "platform/dialogs/FittedText.h"
#include "platform/dialogs/WindowPlacement.h"
#include "platform/ValueText.h"
#include "shell/LocalizedStrings.h"
#include "shell/MenuBar1.h"
#include "shell/PreferenceManager.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

using namespace LocalizedStrings;

wSplash::wSplash() {
  setObjectName(QStringLiteral("wSplash"));
  setWindowTitle(kFirstRun());
  setAttribute(Qt::WA_DeleteOnClose);
  // The controls below the 450 x 200 canvas sit at y 212 in this 450 x 250 area.
  QWidget* area = MenuBar1()->AttachAbove(this, QSize(450, 250));

  Canvas1 = new Canvas(area);
  Canvas1->setObjectName(QStringLiteral("Canvas1"));
  Canvas1->setGeometry(0, 0, 450, 200);
  Canvas1->eraseColor = area->palette().color(QPalette::Window);
  // Must follow setGeometry, since Backdrop takes the canvas's current 450 x 200 size.
  Canvas1_Open();
  Canvas1->Paint = [this](QPainter& g) { g.drawImage(0, 0, backdrop_); };

  // The layout's sizes are pixels, its 12-point text included.
  QFont twelve = font();
  twelve.setPixelSize(12);

  CheckBox1 = new QCheckBox(kShowAtLaunch(), area);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(20, 212, 200, 20);
  CheckBox1->setFont(twelve);
  CheckBox1_Open();
  // Connected only after CheckBox1_Open, so loading the stored value does not write it straight
  // back.
  connect(CheckBox1, &QCheckBox::toggled, this, &wSplash::CheckBox1_Action);

  PushButton1 = new QPushButton(kOK(), area);
  PushButton1->setObjectName(QStringLiteral("PushButton1"));
  PushButton1->setGeometry(361, 212, 69, 20);
  PushButton1->setFont(twelve);
  PushButton1->setDefault(true);
  connect(PushButton1, &QPushButton::clicked, this, &wSplash::PushButton1_Action);

  // Carriage returns in the localized text become newlines so the plain-text label breaks lines
  // there.
  StaticText1 = new QLabel(QString(kWelcome()).replace(QLatin1Char('\r'), QLatin1Char('\n')), Canvas1);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setGeometry(20, 14, 410, 138);
  StaticText1->setTextFormat(Qt::PlainText);
  StaticText1->setWordWrap(true);
  StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  StaticText1->setFont(twelve);
  QPalette black = StaticText1->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  StaticText1->setPalette(black);
  // Runs after the fonts are set, so the fitting measures the 12-pixel text.
  FittedText::Fit(StaticText1);
  FittedText::Fit(CheckBox1);
  FittedText::Fit(PushButton1);

  // OK only closes the window: Escape does the same.
  DialogKeys::Install(this, PushButton1);
  LayoutTabOrder::Apply(this);
  WindowPlacement::CentreOnFirstScreen(this);
}

QImage wSplash::Backdrop(int w, int h) {
  QImage picture(w, h, QImage::Format_RGB32);
  picture.fill(QColor(0, 0, 10));
  QImage mask(w, h, QImage::Format_Grayscale8);
  // The mask starts opaque (black); every row but the last lets the window show through.
  mask.fill(0);
  {
    // Both painters end at the closing brace, before PictureMask::Apply reads the images.
    QPainter g(&picture);
    g.setPen(QColor(128, 128, 128));
    g.drawLine(0, h - 1, w, h - 1);
    QPainter m(&mask);
    m.fillRect(0, 0, w, h - 1, QColor(240, 240, 240));
  }
  return PictureMask::Apply(picture, mask);
}

void wSplash::Canvas1_Open() { backdrop_ = Backdrop(Canvas1->width(), Canvas1->height()); }

void wSplash::CheckBox1_Open() {
  CheckBox1->setChecked(ValueText::ToBool(PreferenceManager::GetPref(QStringLiteral("ShowSplash"))));
}

void wSplash::CheckBox1_Action() { PreferenceManager::SetPref(QStringLiteral("ShowSplash"), CheckBox1->isChecked()); }

void wSplash::PushButton1_Action() { close(); }

void wSplash::Show() {
  ShowInFront(this);
}

class wSplash* wSplash() {
  return OneWindow<class wSplash>();
}
