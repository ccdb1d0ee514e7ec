// Tab through the movie windows, as a keyboard user goes: every control of the set-up window, and
// in the finished movie's window the player's controls in the order they stand, then the buttons.
#include "MovieFixture.h"
#include "MovieFixtures.h"
#include "movie/FrameSeries.h"
#include "movie/MovieExporter.h"
#include "movie/MovieManager.h"
#include "movie/MoviePlayer.h"
#include "movie/wMovieDisplay.h"
#include "movie/wMovieSetup.h"
#include "platform/dialogs/SaveQuestion.h"
#include "shell/BetterCheckbox.h"
#include "shell/PreferenceManager.h"
#include "shell/Rect.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace MovieFixtures;

namespace {
// The controls the focus visits from start, one Tab (or Shift+Tab) at a time, until it comes back.
QList<QWidget*> walk(QWidget* window, QWidget* start, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  window->activateWindow();
  QApplication::setActiveWindow(window);
  start->setFocus(Qt::TabFocusReason);
  QList<QWidget*> seen{start};
  for (int i = 0; i < 20; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
    QWidget* now = QApplication::focusWidget();
    if (!now || now == start) break;
    seen << now;
  }
  return seen;
}

QStringList names(const QList<QWidget*>& widgets) {
  QStringList out;
  for (QWidget* w : widgets) out << w->objectName();
  return out;
}

class MovieWindowsTab : public MovieWindowFixture {
protected:
  void SetUp() override {
    ASSERT_TRUE(out.isValid());
    MovieWindowFixture::SetUp();
    SaveQuestion::SetHandler([](const QString&) { return SaveQuestion::Answer::Cancel; });
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    settle();
    MovieManager::EraseMovieFiles();
    wMovieDisplay::ChooseDestination = {};
    SaveQuestion::SetHandler({});
    MovieWindowFixture::TearDown();
  }
  QTemporaryDir out;
};
}  // namespace

// The set-up window: Tab from the storage choice reaches each of its controls once and comes back;
// Shift+Tab goes the same round the other way.
TEST_F(MovieWindowsTab, TabReachesEveryControlOfTheSetupWindow) {
  // A stored region: Start is enabled.
  PreferenceManager::SetPref(QStringLiteral("movieregion"), Rect(40, 30, 320, 240).Serialize());
  if (class wMovieSetup* open = OpenMovieSetup()) open->close();
  settle();
  class wMovieSetup* w = wMovieSetup();
  ASSERT_TRUE(w->PushButton1->isEnabled());
  w->show();
  const QList<QWidget*> forward = walk(w, w->RadioButton1);
  const QList<QWidget*> controls{w->RadioButton1, w->followmouse, w->CheckBox1, w->EditField1,
                                 w->PopupMenu1,   w->PushButton3, w->PushButton1};
  for (QWidget* c : controls)
    EXPECT_EQ(forward.count(c), 1) << c->objectName().toStdString() << " in " << names(forward).join(", ").toStdString();
  EXPECT_EQ(forward.size(), controls.size()) << names(forward).join(", ").toStdString();
  QList<QWidget*> backward = walk(w, w->RadioButton1, Qt::ShiftModifier);
  std::reverse(backward.begin() + 1, backward.end());
  EXPECT_EQ(names(backward).join(", ").toStdString(), names(forward).join(", ").toStdString());
}

// The finished movie: once saved, the play button has the keys; Tab goes along the controller bar
// (play, slider, step back, step forward) and on to Open and Show, and round again.
TEST_F(MovieWindowsTab, TabGoesAlongThePlayersBarAndOnToTheButtons) {
  const QString saveAs = out.filePath(QStringLiteral("tab.mov"));
  wMovieDisplay::ChooseDestination = [saveAs](QWidget*) { return saveAs; };
  const std::shared_ptr<FrameSeries> series = RecordedFrames(32, 24, 4);
  QPointer<class wMovieDisplay> w = wMovieDisplay::ForNewRecording();
  w->initWithExporter(std::make_shared<MovieExporter>(RecordedSettings(32, 24), series));
  w->Show();
  w->activateWindow();
  QApplication::setActiveWindow(w);
  w->PushButton4->click();
  ASSERT_EQ(w->PagePanel1->currentIndex(), 1);
  MoviePlayer* player = w->MoviePlayer1;
  ASSERT_TRUE(player->HasMovie());
  EXPECT_EQ(QApplication::focusWidget(), player->PlayButton);
  // Step forward, so that neither step button is grey.
  player->StepForward();
  const QList<QWidget*> forward = walk(w, player->PlayButton);
  EXPECT_EQ(names(forward).join(", ").toStdString(),
            "PlayButton, PositionSlider, StepBackButton, StepForwardButton, PushButton2, PushButton1");
}
