#pragma once
#include "platform/Keyboard.h"

#include <QList>
#include <QWidget>

class BetterCheckbox;
class Canvas;
class KeyCombo;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QToolBar;

// The preferences window: six pages chosen from its toolbar. While it is open the run state is 2
// and the hot-key monitor is stopped; every control writes its preference the moment it changes,
// and closing the window saves the preferences file and starts the monitor again.
class wPreferences : public QWidget {
  Q_OBJECT
public:
  // Longest watermark text the Pictures page keeps.
  static constexpr int kMaxWatermarkText = 4096;

  // Builds the window, runs the controls' and the window's Open steps and shows it.
  wPreferences();
  void Show();

  // Shows the page of the toolbar button with that name and releases every other button.
  void SelectTab(const QString& name);
  void showKeys();
  void ShowScratch();
  void RefreshIconStuff() {}
  void relistThemes();
  bool SetDockIcon(bool visible);

  // Handlers, named after their control and event.
  void PrefsToolbar1_Action(QAction* item);
  void Slider1_Open();
  void Slider1_ValueChanged();
  void dockiconvisible_Action();
  void ListBox2_Open();
  void ListBox2_Change();
  void ListBox2_DropObject(const QString& path);
  void StaticText19_MouseDown();
  void HotKeyField_KeyDown(QLineEdit* field, KeyCombo* combo, int typedCode, const Keyboard::Modifiers& modifiers);
  void PushButton8_Action();
  void PPOption_Open();
  void PPOption_Action();
  void PushButton4_Action();
  void PushButton1_Action();
  void CheckBox2_Action();
  void EditField3_Open();
  void EditField3_TextChange();
  void PopupMenu1_Open();
  void PopupMenu1_Change();
  void Canvas1_Paint(QPainter& g);

  QToolBar* PrefsToolbar1;
  QStackedWidget* PrefsPages;
  // Keys.
  QLineEdit* EditField1;
  QLineEdit* EditField2;
  QLineEdit* EditField4;
  QLineEdit* EditField6;
  QPushButton* PushButton8;
  // Settings.
  QCheckBox* CheckBox3;
  QCheckBox* CheckBox5;
  QCheckBox* CheckBox6;
  QCheckBox* CheckBox7;
  // Post processing; PPOption[i] is the button of "PPFunction" i.
  QGroupBox* GroupBox1;
  QList<QRadioButton*> PPOption;
  QCheckBox* CheckBox8;
  QCheckBox* CheckBox9;
  // Pictures.
  QCheckBox* CheckBox2;
  QComboBox* PopupMenu1;
  QLineEdit* EditField3;
  QCheckBox* CheckBox1;
  // Themes.
  QListWidget* ListBox2;
  Canvas* Canvas1;
  QLabel* StaticText19;
  // Advanced.
  QSlider* Slider1;
  QLabel* StaticText6;
  QPushButton* PushButton4;
  QLabel* StaticText22;
  QPushButton* PushButton1;
  QLabel* StaticText17;
  BetterCheckbox* dockiconvisible;

protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape closes the window from any control but a hot-key field, which takes it as a key.
  void keyPressEvent(QKeyEvent* event) override;

private:
  void buildKeysPage(QWidget* page);
  void buildSettingsPages(QWidget* settings, QWidget* postProcessing);
  void buildPicturesPage(QWidget* page);
  void buildThemesPage(QWidget* page);
  void buildAdvancedPage(QWidget* page);
  // A check box that shows its Boolean preference and writes each change back to it.
  void bindCheckBox(QCheckBox* box, const char* key);
  void Open();
  void Close();

  QList<QPair<QCheckBox*, const char*>> boundBoxes_;
};

// The accessor: the open preferences window, or a new one (which shows itself).
class wPreferences* wPreferences();
