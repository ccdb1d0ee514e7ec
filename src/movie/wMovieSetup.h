#pragma once
#include <QWidget>
#include <functional>
#include <memory>

class BetterCheckbox;
class MovieSettings;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Rect;

// The movie set-up window: where the frames are kept, the frame rate, the scale of the stored
// frames, the two mouse choices and the region, chosen on a frozen picture of the main screen.
// Start closes every window and runs the recording, which returns when it has ended.
class wMovieSetup : public QWidget {
  Q_OBJECT
public:
  wMovieSetup();
  ~wMovieSetup() override;
  void Show();

  // Always -1: no frame limit.
  int32_t MaxFrames() const { return -1; }
  // The factor of the scale popup's row: 0.25 to 4; 0 when no row is chosen.
  double GetScaleFactor() const;
  // Restores region from "movieregion" and sets the buttons to match.
  void LoadLastRegion();

  void StaticText3_Open();
  void EditField1_Open();
  void EditField1_TextChange();
  void followmouse_Open();
  void followmouse_Action();
  void CheckBox1_Open();
  void CheckBox1_Action();
  void PopupMenu1_Open();
  void PopupMenu1_Change(int row);
  void Open();
  void PushButton3_Action();
  void PushButton1_Action();

  // What Start hands the settings to; by default MovieManager.startRecordingMovie. Tests install
  // their own; an empty function restores the default.
  using Recorder = std::function<void(const std::shared_ptr<MovieSettings>&)>;
  static void SetRecorder(Recorder recorder);

  // The region to record, in the main screen's coordinates (which are global ones); never null.
  std::shared_ptr<Rect> region;

  QGroupBox* GroupBox1;
  QPushButton* PushButton1;
  BetterCheckbox* followmouse;
  QLabel* StaticText3;
  QPushButton* PushButton3;
  QLabel* StaticText4;
  QLineEdit* EditField1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  BetterCheckbox* CheckBox1;
  QComboBox* PopupMenu1;
  QGroupBox* GroupBox2;
  QLabel* StaticText1;
};

// The accessor: the open set-up window, or a new, shown one.
class wMovieSetup* wMovieSetup();
// The open set-up window, or nullptr; creates nothing.
class wMovieSetup* OpenMovieSetup();
