/*
 * Runs CompletedName::MayWrite over a table of what already stands at the target name, typed whole
 * or completed from a shorter typed name. Each case checks the result, whether the replace
 * question was put, and whether a message was shown. The fixture records both through the
 * MessageBoxes and ReplaceQuestion handlers and clears them in TearDown. Each case plants its
 * object in a fresh temporary folder before the call.
 */
#include "platform/dialogs/CompletedName.h"

#include "platform/dialogs/MessageBoxes.h"
#include "platform/dialogs/ReplaceQuestion.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
enum class Stands { Nothing, File, DanglingLink, LinkToFile, Folder, LinkToFolder, Fifo };

// Puts it at path; false when it could not.
bool plant(Stands what, const QString& path, const QDir& dir) {
  switch (what) {
    case Stands::Nothing: return true;
    case Stands::File: return FileBytes::Write(path, "old");
    // The link points at a path that is never created, so it dangles from the start.
    case Stands::DanglingLink: return QFile::link(dir.filePath("nowhere"), path);
    case Stands::LinkToFile: return FileBytes::Write(dir.filePath("target"), "old") && QFile::link(dir.filePath("target"), path);
    case Stands::Folder: return dir.mkdir(QFileInfo(path).fileName());
    case Stands::LinkToFolder: return dir.mkdir("target") && QFile::link(dir.filePath("target"), path);
    case Stands::Fifo: return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
  }
  return false;
}

// What the check does with what stands at the name the file would be written under, typed whole
// (the dialog asked about a file there) or completed after the dialog (nobody asked).
struct Case {
  const char* name;
  Stands stands;
  bool completed;
  bool yes;      // the answer to the replace question, when asked
  // True when the replace question must be put exactly once, about the written path.
  bool asked;
  // The result MayWrite must give.
  bool mayWrite;
  bool told;     // a message naming the name
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// A File typed whole is not asked about again, since the dialog asked already, and may be written.
// A dangling link is asked about even when typed. Folders, reached directly or through a link, are
// never asked about: they are refused with a message.
const Case kCases[] = {
    {"FreeCompleted", Stands::Nothing, true, false, false, true, false},
    {"FreeTyped", Stands::Nothing, false, false, false, true, false},
    {"FileCompletedNo", Stands::File, true, false, true, false, false},
    {"FileCompletedYes", Stands::File, true, true, true, true, false},
    {"FileTypedTheDialogAsked", Stands::File, false, false, false, true, false},
    {"DanglingLinkCompletedNo", Stands::DanglingLink, true, false, true, false, false},
    {"DanglingLinkCompletedYes", Stands::DanglingLink, true, true, true, true, false},
    {"DanglingLinkTypedNo", Stands::DanglingLink, false, false, true, false, false},
    {"DanglingLinkTypedYes", Stands::DanglingLink, false, true, true, true, false},
    {"LinkToAFileCompletedNo", Stands::LinkToFile, true, false, true, false, false},
    {"FifoCompletedNo", Stands::Fifo, true, false, true, false, false},
    {"FolderCompleted", Stands::Folder, true, true, false, false, true},
    {"FolderTyped", Stands::Folder, false, true, false, false, true},
    {"LinkToAFolderCompleted", Stands::LinkToFolder, true, true, false, false, true},
};

class CompletedNameCheck : public ::testing::TestWithParam<Case> {
protected:
  void SetUp() override {
    MessageBoxes::SetHandler([this](const QString& text) { messages << text; });
    ReplaceQuestion::SetHandler([this](const QString& path) {
      asked << path;
      // The answer is the case's yes; with asked false it is never read.
      return GetParam().yes;
    });
  }
  void TearDown() override {
    MessageBoxes::SetHandler({});
    ReplaceQuestion::SetHandler({});
  }
  // Filled by the handlers during the call; gtest builds a new fixture for each case, so they
  // start empty.
  QStringList messages, asked;
};

TEST_P(CompletedNameCheck, AsksOrRefusesByWhatStandsAtTheName) {
  const Case& c = GetParam();
  QTemporaryDir tmp;
  const QDir dir(tmp.path());
  const QString written = dir.filePath("over.mov");
  ASSERT_TRUE(plant(c.stands, written, dir));
  // A completed case types "over" while the file would be written as "over.mov"; otherwise both
  // are the same path.
  const QString typed = c.completed ? dir.filePath("over") : written;

  EXPECT_EQ(CompletedName::MayWrite(typed, written), c.mayWrite);
  EXPECT_EQ(asked, c.asked ? QStringList{written} : QStringList());
  // ASSERT stops the test on a wrong count, so messages[0] below is only read when one exists.
  ASSERT_EQ(messages.size(), c.told ? 1 : 0) << messages.join('|').toStdString();
  if (c.told) {
    EXPECT_TRUE(messages[0].contains('"' + written + '"')) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("folder")) << messages[0].toStdString();
  }
  // Only asked: nothing is written or removed yet.
  EXPECT_EQ(FileBytes::Exists(written), c.stands != Stands::Nothing);
  // The dangling link's target still does not exist, so MayWrite did not write through the link.
  EXPECT_FALSE(FileBytes::Exists(dir.filePath("nowhere")));
}

// Names each instance after its case, as PrintTo prints it.
INSTANTIATE_TEST_SUITE_P(Table, CompletedNameCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
