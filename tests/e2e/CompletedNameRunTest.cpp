// A name typed without its extension into the real save dialog, on every road that adds the
// extension after the dialog: the browser's Save, the movie's Save and the save after a shot. What
// stands at the completed name is replaced only after the user answers the question yes; No leaves
// it as it was and the user where they were; a folder there is refused with a message.
#include "e2e/BrowserRunFixture.h"
#include "shell/Rect.h"
#include "support/FileBytes.h"
#include "support/MovieRunSteps.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace MovieRunSteps;

namespace {
const QRect kRegion(200, 150, 320, 240);
const QByteArray kEarlier = "an earlier file";

enum class Road { BrowserSave, MovieSave, SaveAfterShot };

struct RoadCase {
  const char* name;
  Road road;
  // The extension the road adds to a bare name, and the format of what it writes.
  const char* extension;
};
void PrintTo(const RoadCase& c, std::ostream* out) { *out << c.name; }

const RoadCase kRoads[] = {
    {"BrowserSave", Road::BrowserSave, "jpg"},
    {"MovieSave", Road::MovieSave, "mov"},
    {"SaveAfterShot", Road::SaveAfterShot, "png"},
};

enum class Stands { File, DanglingLink, Folder };
// The key that answers the box that comes up: Return is the question's No and the message's OK.
enum class Answer { No, Yes, TheMessage };

const struct Row {
  const char* name;
  Stands stands;
  Answer answer;
} kRows[] = {
    {"a file, No", Stands::File, Answer::No},
    {"a link that points nowhere, No", Stands::DanglingLink, Answer::No},
    {"a folder", Stands::Folder, Answer::TheMessage},
    {"a file, Yes", Stands::File, Answer::Yes},
    {"a link that points nowhere, Yes", Stands::DanglingLink, Answer::Yes},
};

class CompletedNameRun : public BrowserRunFixture, public ::testing::WithParamInterface<RoadCase> {
protected:
  QString completed() const { return home + "/over." + GetParam().extension; }
  QString linkTarget() const { return home + "/gone." + GetParam().extension; }

  bool begin() {
    const Rect region(kRegion.left(), kRegion.top(), kRegion.width(), kRegion.height());
    const char* function = GetParam().road == Road::BrowserSave ? "1" : GetParam().road == Road::SaveAfterShot ? "3" : "0";
    s.setPrefs({{"PPFunction", function}, {"showcursor", "False"}, {"exportFormat", "JPEG"},
                {"MovieFollowMouse", "False"}, {"movieregion", region.Serialize()}});
    if (!s.start()) return false;
    s.input->moveTo(5, 5);
    if (GetParam().road != Road::BrowserSave) return true;
    return s.tapUntilLogged("F7", "HandleKeyPress: 2") && !s.waitForWindow("Preview").isNull();
  }

  // The window the user is in between saves, where No and the message leave them.
  QString window() const {
    switch (GetParam().road) {
      case Road::BrowserSave: return "Preview";
      case Road::MovieSave: return "Finished Movie";
      case Road::SaveAfterShot: return {};
    }
    return {};
  }

  // From the window to the save dialog as a user goes: Control-S in the browser, Return in the
  // result window of a recording (a new one once the last was saved), F7 for a shot.
  ::testing::AssertionResult openSaveDialog() {
    switch (GetParam().road) {
      case Road::BrowserSave:
        if (!s.waitForFocus("Preview")) return ::testing::AssertionFailure() << "the browser has not the keyboard";
        s.input->keyDown("Control_L");
        s.input->tap("s");
        s.input->keyUp("Control_L");
        break;
      case Road::MovieSave:
        if (!unsavedRecording_) {
          // The saved one's window goes first, as the set-up window closes it anyway.
          if (!s.input->windowGeometry("Finished Movie").isNull()) {
            s.input->closeWindow("Finished Movie");
            if (!s.waitForNoWindow("Finished Movie")) return ::testing::AssertionFailure() << "the saved one stayed";
          }
          const QRect setup = openMovieSetup(s);
          if (setup.isNull()) return ::testing::AssertionFailure() << "no set-up window";
          // Frames on disk, so the test sees them being recorded.
          pressStartOnDisk(s, setup);
          const QDir cache(s.xdg.supportFolder() + "/Movie Cache");
          if (!VellicorProcess::waitFor([&] { return cache.entryList({"*.pict"}, QDir::Files).size() >= 3; }, 20000))
            return ::testing::AssertionFailure() << "no frames recorded";
          if (s.tapUntilWindow("F8", "Finished Movie").isNull())
            return ::testing::AssertionFailure() << "no result window";
          unsavedRecording_ = true;
        }
        if (!s.waitForFocus("Finished Movie")) return ::testing::AssertionFailure() << "the result window has not the keyboard";
        s.input->tap("Return");
        break;
      case Road::SaveAfterShot:
        if (!s.tapUntilLogged("F7", "HandleKeyPress: 2")) return ::testing::AssertionFailure() << "no shot";
        break;
    }
    return ::testing::AssertionSuccess();
  }

  // Whether the file at path is what the road writes: the shot as a picture, the movie of the region.
  bool written(const QString& path) const {
    if (GetParam().road == Road::MovieSave) return videoStream(path) == "video,320,240";
    QImageReader reader(path);
    return reader.format() == (GetParam().road == Road::BrowserSave ? "jpeg" : "png") &&
           reader.size() == QSize(1280, 1024);
  }

  // Puts it at the completed name, as the row has it.
  bool plant(Stands what) {
    switch (what) {
      case Stands::File: return FileBytes::Write(completed(), kEarlier);
      case Stands::DanglingLink: return QFile::link(linkTarget(), completed());
      case Stands::Folder: return QDir(home).mkdir(QFileInfo(completed()).fileName()) &&
                                  FileBytes::Write(completed() + "/inside", kEarlier);
    }
    return false;
  }

  void removePlanted() {
    if (QFileInfo(completed()).isDir() && !QFileInfo(completed()).isSymLink()) QDir(completed()).removeRecursively();
    else QFile::remove(completed());
  }

  // Whatever the row leaves, and only that: no file beside it, none where the link points.
  void checkOnDisk(const Row& row) {
    const QFileInfo at(completed());
    switch (row.stands) {
      case Stands::File:
        if (row.answer == Answer::Yes) {
          EXPECT_TRUE(VellicorProcess::waitFor([&] { return written(completed()); }, 60000)) << "not replaced";
        } else {
          EXPECT_EQ(FileBytes::Read(completed()), kEarlier);
        }
        break;
      case Stands::DanglingLink:
        if (row.answer == Answer::Yes) {
          // The link itself is replaced, never the file it names made.
          EXPECT_TRUE(VellicorProcess::waitFor([&] { return written(completed()); }, 60000)) << "not replaced";
          EXPECT_FALSE(at.isSymLink());
        } else {
          EXPECT_TRUE(at.isSymLink());
          EXPECT_EQ(at.symLinkTarget(), linkTarget());
        }
        break;
      case Stands::Folder:
        EXPECT_TRUE(at.isDir());
        EXPECT_EQ(QDir(completed()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"inside"});
        EXPECT_EQ(FileBytes::Read(completed() + "/inside"), kEarlier);
        break;
    }
    EXPECT_EQ(QDir(home).entryList({"over*", ".over*", "gone*"}, QDir::AllEntries | QDir::Hidden | QDir::System),
              QStringList{at.fileName()});
  }

  bool unsavedRecording_ = false;
};

TEST_P(CompletedNameRun, WhatStandsThereIsReplacedOnlyWhenTheUserSaysYes) {
  ASSERT_TRUE(begin()) << s.program->stderrText().constData();
  const auto names = [&] { return s.input->mappedWindowNames().join(", ").toStdString(); };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(plant(row.stands));
    ASSERT_TRUE(openSaveDialog()) << names();
    // The name as the user types it, without the extension.
    ASSERT_TRUE(answerSaveDialog(s, "over", SaveEnd::DialogClosed)) << names() << s.log().constData()
                                                                    << s.program->stderrText().constData();
    // The question, or the message about the folder, over everything else.
    ASSERT_TRUE(s.waitForFocus("Vellicor")) << "nothing asked; windows: " << names();
    s.input->tap(row.answer == Answer::Yes ? "y" : "Return");
    ASSERT_TRUE(s.waitForNoWindow("Vellicor")) << names();
    if (row.answer == Answer::Yes && GetParam().road == Road::MovieSave) unsavedRecording_ = false;
    if (!window().isEmpty()) {
      EXPECT_TRUE(s.waitForFocus(window())) << "not back in " << window().toStdString() << "; windows: " << names();
    }
    checkOnDisk(row);
    removePlanted();
  }
  EXPECT_TRUE(s.input->windowGeometry("Save As").isNull()) << names();
  ASSERT_TRUE(s.quit());
}

INSTANTIATE_TEST_SUITE_P(Roads, CompletedNameRun, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
