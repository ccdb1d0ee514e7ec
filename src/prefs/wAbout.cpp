/*
 * Builds the about window, a white area attached below the menu bar that holds a cover picture and
 * two centred lines with the program's name and its version. Each line is made with placeholder
 * text, then its Open step puts in the real text, and only then is it fitted, so the fitting
 * measures the final wording. The window deletes itself when closed, takes a fixed size from its
 * finished layout and is centred on the first screen. The accessor at the end hands out the window
 * through OneWindow.
 */
#include "prefs/wAbout.h"

#include "platform/dialogs/Canvas.h"
#include "platform/dialogs/ProgramWindows.h"
#include "platform/dialogs/FittedText.h"
#include "platform/dialogs/WindowPlacement.h"
#include "shell/App.h"
#include "shell/MenuBar1.h"
#include "shell/ProjectPictures.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>

namespace {
// Plain text format shows a name that contains markup characters exactly as typed. The black text
// colour is set explicitly so the line stays readable on the white area whatever the palette
// gives.
QLabel* centredLine(QWidget* parent, const char* name, const QString& text, int pixelSize, bool bold,
                    const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(colours);
  return label;
}
}  // namespace

wAbout::wAbout() {
  setObjectName(QStringLiteral("wAbout"));
  setWindowTitle(QString());
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The labels and the canvas are children of the returned area, so their rectangles are measured
  // from its top left corner.
  QWidget* area = MenuBar1()->AttachAbove(this, QSize(264, 243));
  area->setAutoFillBackground(true);
  QPalette white = area->palette();
  white.setColor(QPalette::Window, Qt::white);
  area->setPalette(white);

  StaticText2 = centredLine(area, "StaticText2", QStringLiteral("App Name"), 14, true, QRect(20, 173, 224, 20));
  StaticText2_Open();
  // This fit follows StaticText2_Open so it measures the application name rather than "App Name".
  FittedText::Fit(StaticText2);
  StaticText4 = centredLine(area, "StaticText4", QStringLiteral("Version (Build)"), 11, false, QRect(20, 205, 224, 18));
  StaticText4_Open();
  FittedText::Fit(StaticText4);

  Canvas1 = new Canvas(area);
  Canvas1->setObjectName(QStringLiteral("Canvas1"));
  Canvas1->setGeometry(60, 14, 145, 147);
  // When no cover image is available, nothing is drawn and the canvas stays blank.
  Canvas1->Paint = [](QPainter& g) {
    if (const QImage* cover = ProjectPictures::vellicor_cover()) g.drawImage(0, 0, *cover);
  };

  // This runs after every child is placed, so the size hint covers the whole area.
  setFixedSize(sizeHint());
  WindowPlacement::CentreOnFirstScreen(this);
}

// For example, "2.1" with build 47 gives "2.1 (Build 47)".
QString wAbout::VersionLine(const QString& shortVersion, int build) {
  return shortVersion + QStringLiteral(" (Build ") + QString::number(build) + QStringLiteral(")");
}

void wAbout::StaticText2_Open() { StaticText2->setText(QCoreApplication::applicationName()); }

void wAbout::StaticText4_Open() { StaticText4->setText(VersionLine(App::ShortVersion(), App::NonReleaseVersion())); }

void wAbout::Show() {
  ShowInFront(this);
}

class wAbout* wAbout() {
  return OneWindow<class wAbout>();
}
