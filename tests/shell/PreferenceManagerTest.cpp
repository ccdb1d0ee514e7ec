/*
 * Exercises the preference store: the defaults of a first run, keys that ignore letter case, the
 * file of two-byte length-prefixed key and value elements ending in a line break, a file laid over
 * the defaults, unknown keys kept, hot-key combinations read from and written back to their prefs,
 * and the ways a load or save can fail. The fixture resets the store and catches message boxes
 * around each test, while LogCapture points XDG at temporary folders and turns the crash log on so
 * tests can count log lines. Helpers build file bytes with VectorStorage, the encoding the store
 * itself uses.
 */
#include "shell/PreferenceManager.h"

#include "LogCapture.h"
#include "capture/GlobalCapture.h"
#include "hotkeys/KeyCombo.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/ValueText.h"
#include "shell/VectorStorage.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// A marker text instead of empty bytes when the file cannot be opened, so a missing file never
// equals an expected empty content.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// WriteOnly truncates any earlier content; the file is flushed and closed when f leaves scope.
void writeAll(const QString& path, const QByteArray& content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}

// Encodes elements as the store does, without the trailing line break; the first case of
// FileContentOverlaysTheDefaults spells the result out by hand.
QByteArray pairs(std::initializer_list<QByteArray> elements) {
  VectorStorage v;
  for (const QByteArray& e : elements) v.Append(e);
  return v.GetVString();
}

// Gives {-1} for a missing combination so a null pointer fails the comparison with a readable
// value instead of crashing.
std::vector<int32_t> codes(const KeyCombo* combo) { return combo ? combo->keys : std::vector<int32_t>{-1}; }

class Preferences : public ::testing::Test {
protected:
  void SetUp() override {
    // Reset before and after, so no loaded state passes between tests.
    PreferenceManager::Reset();
    MessageBoxes::SetHandler([this](const QString& text) { boxes << text; });
  }
  void TearDown() override {
    PreferenceManager::Reset();
    MessageBoxes::SetHandler({});
  }
  // Fixed to the fixture's config folder; tests that point XDG_CONFIG_HOME elsewhere do not move
  // it.
  QString file() const { return xdg.config() + "/Vellicor Prefs"; }
  // The combinations the default prefs give; objects is the only one of two keys.
  void expectDefaultHotKeys() {
    EXPECT_EQ(codes(GlobalCapture::key_invoke), std::vector<int32_t>{100});
    EXPECT_EQ(codes(GlobalCapture::key_screenshot), std::vector<int32_t>{98});
    EXPECT_EQ(codes(GlobalCapture::key_captureRegion), std::vector<int32_t>{97});
    EXPECT_EQ(codes(GlobalCapture::key_objects), (std::vector<int32_t>{97, 56}));
  }

  // Declared before log: members are made in order, so log gets a live xdg, and log's
  // Logger::Reset runs before xdg goes.
  TempXdg xdg;
  LogCapture log{xdg};
  QStringList boxes;
};
}  // namespace

TEST_F(Preferences, FirstRunHasEveryDefault) {
  PreferenceManager::LoadPrefs();
  using PreferenceManager::GetPref;
  // Both folder defaults are the support folder's path as file-system bytes, so they are compared
  // in that encoding.
  const QByteArray support = QFile::encodeName(xdg.supportFolder());
  // Every default, by its stored form: a changed default shows here.
  const struct {
    const char* key;
    QVariant value;
  } defaults[] = {
      {"invokekey", QByteArray(1, char(100))},
      {"screenshotkey", QByteArray(1, char(98))},
      {"regionkey", QByteArray(1, char(97))},
      {"objectkey", QByteArray("\x61\x38", 2)},
      {"ShowSplash", true},
      {"showcursor", true},
      {"watermarkPos", 0},
      {"watermarkText", QByteArray("<date>, <time>")},
      {"watermarkUsed", false},
      {"theme", QByteArray("Triangles")},
      {"sounds", true},
      {"warndelete", true},
      {"scratchfolder", support},
      {"ImageCacheFolderLocation", support},
      {"movieScalePreference", 3},
      {"movieFollowMouse", true},
      {"multisaveformat", QByteArray("JPEG")},
      {"EnableDockClick", true},
      {"FadeDelay", 5},
      {"dimscreen", true},
      {"PPFunction", 1},
      {"PPAddToCache", true},
      {"PPCopyToClipboard", false},
      {"ShowingPrefTab", 0},
      {"printsettings", QByteArray("")},
      {"lastselrect", QByteArray("\x00\x00\x00\x00\x03\x20\x02\x4E", 8)},
      {"exportFormat", QByteArray("NONE")},
      {"exportQuality", 900},
      {"CrashReportServer", QByteArray("")},
  };
  // Type and value must both match: a bool default stored as text, say, would fail the type check.
  for (const auto& d : defaults) {
    const QVariant value = GetPref(d.key);
    EXPECT_EQ(value.typeId(), d.value.typeId()) << d.key;
    EXPECT_EQ(value, d.value) << d.key;
  }
  // filetypes holds a whole VectorStorage string inside one value; it is decoded and compared
  // element by element.
  VectorStorage filetypes;
  filetypes.SetVString(GetPref("filetypes").toByteArray());
  QList<QByteArray> texts;
  for (const QVariant& element : filetypes.Elements) texts << element.toByteArray();
  EXPECT_EQ(texts, (QList<QByteArray>{"prvw", "Preview", "emal", "Mail", "sfri", "Safari"}));
  // The keys without a default are not set.
  for (const auto& entry : PreferenceManager::Entries())
    for (const char* none : {"movieregion", "dockicon", "currentScreen"})
      EXPECT_NE(entry.first.toLower(), QByteArray(none).toLower());
  // 29 defaults listed above plus filetypes make 30; a default added or removed changes this
  // count.
  EXPECT_EQ(PreferenceManager::Entries().size(), 30);
  expectDefaultHotKeys();
  EXPECT_TRUE(boxes.isEmpty());
  // A first load writes no file.
  EXPECT_FALSE(QFileInfo::exists(file()));
  // Each loading step logs exactly once; a second pass over the defaults would show as a count of
  // 2.
  for (const char* line : {"NewLoadPrefs()", "Allocating Preferences Dictionary.", "Setting Default Preferences",
                           "Done Setting Default Preferences", "Finding Preferences Item", "Finalizing Preferences",
                           "Done Finalizing Preferences"})
    EXPECT_EQ(log.count(line), 1) << line;
}

TEST_F(Preferences, MissingKeyReadsEmptyAndIsLoggedOnce) {
  PreferenceManager::LoadPrefs();
  // currentScreen has no default, so the lookup misses.
  const QVariant value = PreferenceManager::GetPref("currentScreen");
  // A miss reads as empty bytes, which ValueText turns into 0 and false.
  EXPECT_EQ(value.toByteArray(), "");
  EXPECT_EQ(ValueText::ToInt(value), 0);
  EXPECT_FALSE(ValueText::ToBool(value));
  EXPECT_EQ(log.count("No such prefkey: currentScreen"), 1);
  // Works before loading as well.
  PreferenceManager::Reset();
  EXPECT_EQ(PreferenceManager::GetPref("dockicon").toByteArray(), "");
}

TEST_F(Preferences, KeysIgnoreLetterCase) {
  PreferenceManager::LoadPrefs();
  // The lower-case spelling of the default key watermarkPos must update that entry, not add a
  // second.
  PreferenceManager::SetPref("watermarkpos", 2);
  EXPECT_EQ(PreferenceManager::GetPref("watermarkPos"), QVariant(2));
  PreferenceManager::SetPref("MovieFollowMouse", false);
  EXPECT_EQ(PreferenceManager::GetPref("movieFollowMouse"), QVariant(false));
  // One entry per key in any case, so 2 across the two keys.
  int matching = 0;
  for (const auto& [key, value] : PreferenceManager::Entries())
    if (key.toLower() == "watermarkpos" || key.toLower() == "moviefollowmouse") ++matching;
  EXPECT_EQ(matching, 2);
  // This miss would be logged had the camel-case read not found the entry set in lower case.
  EXPECT_EQ(log.count("No such prefkey: watermarkPos"), 0);
}

TEST_F(Preferences, SaveAndLoadRoundTrip) {
  PreferenceManager::LoadPrefs();
  // dockicon has no default; setting it adds an entry.
  PreferenceManager::SetPref("dockicon", true);
  // Raw bytes in key and value, and a combination holding code 0 (the A key), must survive as bytes.
  PreferenceManager::SetPref(QString::fromLatin1("x"), QByteArray("\xff\xfe\x00\r\n", 5));
  // The combination becomes 56 then 0, so the stored value carries a zero byte inside it.
  GlobalCapture::key_invoke->Reset();
  GlobalCapture::key_invoke->AddKey(56);
  GlobalCapture::key_invoke->AddKey(0);
  ASSERT_TRUE(PreferenceManager::SavePrefs());

  const QByteArray saved = readAll(file());
  ASSERT_TRUE(saved.endsWith('\n'));
  VectorStorage list;
  list.SetVString(saved);
  EXPECT_EQ(list.Length() % 2, 0) << "key/value pairs plus the empty element of the line end";
  EXPECT_EQ(list.Elements.last().toByteArray(), "");
  // No temporary or backup file is left beside the preferences.
  EXPECT_EQ(QDir(xdg.config()).entryList(QDir::Files), QStringList{"Vellicor Prefs"});

  // After Reset and a load, only the file and the defaults feed the store.
  PreferenceManager::Reset();
  PreferenceManager::LoadPrefs();
  using PreferenceManager::GetPref;
  // Values read from the file are text bytes: the integer 5 saved comes back as "5", which
  // ValueText converts.
  EXPECT_EQ(GetPref("FadeDelay").toByteArray(), "5");
  EXPECT_EQ(ValueText::ToInt(GetPref("FadeDelay")), 5);
  EXPECT_EQ(ValueText::ToBool(GetPref("ShowSplash")), true);
  EXPECT_EQ(ValueText::ToBool(GetPref("PPCopyToClipboard")), false);
  EXPECT_EQ(ValueText::ToBool(GetPref("dockicon")), true);
  EXPECT_EQ(GetPref("x").toByteArray(), QByteArray("\xff\xfe\x00\r\n", 5));
  // The combination was written into invokekey on save, one byte per code: 56 is 0x38, then 0x00.
  EXPECT_EQ(GetPref("invokekey").toByteArray(), QByteArray("\x38\x00", 2));
  EXPECT_EQ(codes(GlobalCapture::key_invoke), (std::vector<int32_t>{56, 0}));
  EXPECT_EQ(GlobalCapture::key_invoke->GetString(), "Shift-A");

  // Saving again writes the same bytes: nothing drifts from load to load.
  ASSERT_TRUE(PreferenceManager::SavePrefs());
  PreferenceManager::Reset();
  PreferenceManager::LoadPrefs();
  ASSERT_TRUE(PreferenceManager::SavePrefs());
  VectorStorage again;
  again.SetVString(readAll(file()));
  // Compared as maps, so the order of pairs may differ between saves while their contents must
  // not.
  QMap<QByteArray, QByteArray> first, second;
  for (int i = 0; i + 1 <= list.Length(); i += 2) first[list.Elements[i].toByteArray()] = list.Elements[i + 1].toByteArray();
  for (int i = 0; i + 1 <= again.Length(); i += 2) second[again.Elements[i].toByteArray()] = again.Elements[i + 1].toByteArray();
  EXPECT_EQ(first, second);
}

TEST_F(Preferences, FileContentOverlaysTheDefaults) {
  struct Case {
    const char* name;
    QByteArray content;
    QByteArray fadeDelay;  // empty: the default integer 5 stands
  };
  // The first case spells the encoding out by hand: 0009 for the nine letters of FadeDelay, then
  // the text, then 0001 and 7, then the line end.
  const Case cases[] = {
      {"one pair and a line end", QByteArray::fromHex("0009") + "FadeDelay" + QByteArray::fromHex("0001") + "7\n", "7"},
      {"key in another case", pairs({"FADEDELAY", "8"}), "8"},
      {"last pair wins", pairs({"FadeDelay", "1", "fadedelay", "2"}), "2"},
      {"empty file", QByteArray(), ""},
      {"key without its value", pairs({"FadeDelay"}), ""},
      // A last record cut short is a lone key: ignored, the complete pair before it used.
      {"damaged tail", pairs({"FadeDelay", "3"}) + QByteArray::fromHex("0005") + "the", "3"},
      {"line end after a lone key gives it the empty text", pairs({"theme"}) + "\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreferenceManager::Reset();
    writeAll(file(), c.content);
    PreferenceManager::LoadPrefs();
    const QVariant fade = PreferenceManager::GetPref("FadeDelay");
    // A file value is bytes, while an untouched default stays the integer 5, so the two branches
    // compare different types.
    if (c.fadeDelay.isEmpty()) {
      EXPECT_EQ(fade, QVariant(5));
    } else {
      EXPECT_EQ(fade.toByteArray(), c.fadeDelay);
      EXPECT_EQ(ValueText::ToInt(fade), c.fadeDelay.toInt());
    }
    // Only the last case ends in CR LF; there the lone theme key takes the empty text, elsewhere
    // theme keeps its default.
    EXPECT_EQ(PreferenceManager::GetPref("theme").toByteArray(),
              QByteArray(c.content.endsWith("\r\n") ? "" : "Triangles"));
    // Keys absent from every file keep their defaults, hot keys included.
    EXPECT_EQ(PreferenceManager::GetPref("ShowSplash"), QVariant(true));
    expectDefaultHotKeys();
  }
}

TEST_F(Preferences, UnknownKeysAreKeptAndRestoringDefaultsKeepsThem) {
  // A key in no particular encoding must come back with the same bytes.
  const QByteArray latin1Key("\xe9t\xe9");
  // Two unknown keys, one with a binary value, a known key that will be reset, and a key whose
  // name is not UTF-8.
  writeAll(file(), pairs({"someday", "maybe", "movieregion", QByteArray::fromHex("0001000200030004"), "FadeDelay",
                          "9", latin1Key, QByteArray("\x00\x01", 2)}));
  PreferenceManager::LoadPrefs();
  // dockicon has no default, so restoring defaults leaves it as set, while FadeDelay returns to 5.
  PreferenceManager::SetPref("dockicon", false);
  PreferenceManager::RestoreDefaultPrefs();
  EXPECT_EQ(PreferenceManager::GetPref("FadeDelay"), QVariant(5));
  EXPECT_EQ(PreferenceManager::GetPref("someday").toByteArray(), "maybe");
  EXPECT_EQ(PreferenceManager::GetPref("movieregion").toByteArray().toHex(), "0001000200030004");
  EXPECT_EQ(PreferenceManager::GetPref("dockicon"), QVariant(false));

  ASSERT_TRUE(PreferenceManager::SavePrefs());
  PreferenceManager::Reset();
  PreferenceManager::LoadPrefs();
  // Upper case after a reload: the kept key still matches without regard to case.
  EXPECT_EQ(PreferenceManager::GetPref("SOMEDAY").toByteArray(), "maybe");
  bool found = false;
  // Found by exact bytes rather than GetPref, so a name re-encoded on the way would not match.
  for (const auto& [key, value] : PreferenceManager::Entries())
    if (key == latin1Key) found = value.toByteArray() == QByteArray("\x00\x01", 2);
  EXPECT_TRUE(found);
}

TEST_F(Preferences, HotKeysChangedInPlaceAreSaved) {
  PreferenceManager::LoadPrefs();
  GlobalCapture::key_invoke->Reset();
  // Changed on the combinations only; the save must copy them into their prefs, as the next check
  // shows.
  GlobalCapture::key_invoke->AddKey(55);
  GlobalCapture::key_invoke->AddKey(101);
  // An emptied combination is saved and loads as empty, not as its default.
  GlobalCapture::key_objects->Reset();
  ASSERT_TRUE(PreferenceManager::SavePrefs());
  // Codes 55 and 101 stored as the bytes 0x37 and 0x65.
  EXPECT_EQ(PreferenceManager::GetPref("invokekey").toByteArray(), QByteArray("\x37\x65"));
  PreferenceManager::Reset();
  PreferenceManager::LoadPrefs();
  EXPECT_EQ(codes(GlobalCapture::key_invoke), (std::vector<int32_t>{55, 101}));
  EXPECT_TRUE(GlobalCapture::key_objects->IsEmpty());
  // An untouched combination keeps its default.
  EXPECT_EQ(codes(GlobalCapture::key_screenshot), std::vector<int32_t>{98});
}

TEST_F(Preferences, SaveBeforeLoadLeavesTheFileUntouched) {
  // A file with content, so a save of an empty dictionary would show as lost bytes.
  const QByteArray before = pairs({"FadeDelay", "7", "x", QByteArray("\x00", 1)}) + "\n";
  writeAll(file(), before);
  // Before LoadPrefs the store is empty; the save refuses and logs both lines.
  EXPECT_FALSE(PreferenceManager::SavePrefs());
  EXPECT_EQ(readAll(file()), before);
  EXPECT_EQ(log.count("save called too soon."), 1);
  EXPECT_EQ(log.count("Attempted to save empty preferences dictionary."), 1);
}

TEST_F(Preferences, SaveReplacesTheFileInsteadOfWritingIntoIt) {
  writeAll(file(), pairs({"FadeDelay", "7"}));
  // A second name for the old file: written in place, it would change too.
  ASSERT_EQ(::link(QFile::encodeName(file()).constData(), QFile::encodeName(xdg.root() + "/old").constData()), 0);
  PreferenceManager::LoadPrefs();
  PreferenceManager::SetPref("FadeDelay", 3);
  ASSERT_TRUE(PreferenceManager::SavePrefs());
  EXPECT_EQ(readAll(xdg.root() + "/old"), pairs({"FadeDelay", "7"}));
  PreferenceManager::Reset();
  PreferenceManager::LoadPrefs();
  EXPECT_EQ(PreferenceManager::GetPref("FadeDelay").toByteArray(), "3");
}

TEST_F(Preferences, AFailedWriteIsReportedAndLogged) {
  // The preferences folder is a file, so nothing can be written under it.
  const QString blocked = xdg.root() + "/blocked";
  writeAll(blocked, "not a folder");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocked));
  // Loading still succeeds and gives the defaults, although the folder cannot exist.
  PreferenceManager::LoadPrefs();
  expectDefaultHotKeys();
  EXPECT_FALSE(PreferenceManager::SavePrefs());
  EXPECT_EQ(log.count("Couldn't write preferences file."), 1);
  // The blocking file itself is left as it was.
  EXPECT_EQ(readAll(blocked), "not a folder");
}

// A disk that fills up part-way through the save: reported as a failure, and the previous file
// stays whole with nothing left beside it. A small file fails only when it is committed, a large
// one already while it is written.
TEST_F(Preferences, AShortWriteIsReportedAndKeepsTheOldFile) {
  const struct {
    const char* what;
    int noteBytes;  // an extra value that makes the file this much larger
    rlim_t room;    // what the disk takes; the log stays well under it
  } cases[] = {
      {"small file", 4000, 2000},
      {"large file", 60000, 30000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PreferenceManager::Reset();
    const QByteArray before = pairs({"FadeDelay", "7"});
    writeAll(file(), before);
    PreferenceManager::LoadPrefs();
    PreferenceManager::SetPref("FadeDelay", 3);
    // Padding that makes the file larger than the room the case allows, so the save cannot
    // complete.
    PreferenceManager::SetPref("Notes", QByteArray(c.noteBytes, 'n'));
    // The log grows across cases, so the failure count is taken just before this save.
    const int failures = log.count("Couldn't write preferences file.");
    bool saved = true;
    {
      // Held only around the save, so the reads and log lines after it are not limited.
      FileSizeLimit full(c.room);
      saved = PreferenceManager::SavePrefs();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(log.count("Couldn't write preferences file."), failures + 1);
    // The old file is byte for byte unchanged, and no temporary file, hidden ones included,
    // remains beside it.
    EXPECT_EQ(readAll(file()), before);
    EXPECT_EQ(QDir(xdg.config()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vellicor Prefs"});
  }
}

TEST_F(Preferences, AnUnreadableFileIsKeptAsideBeforeDefaultsAreSaved) {
  // A folder in the file's place cannot be read as a file.
  ASSERT_TRUE(QDir().mkpath(file()));
  writeAll(file() + "/inside", "keep me");
  // A folder cannot be read as a file, so the load logs the error and falls back to every default.
  PreferenceManager::LoadPrefs();
  EXPECT_EQ(log.count("Error reading prefs file, aborting."), 1);
  expectDefaultHotKeys();
  EXPECT_EQ(PreferenceManager::GetPref("FadeDelay"), QVariant(5));

  // This save first moves the folder aside under the .unreadable name, so its content survives the
  // write.
  ASSERT_TRUE(PreferenceManager::SavePrefs());
  EXPECT_EQ(readAll(file() + ".unreadable/inside"), "keep me");
  EXPECT_EQ(log.count("The preferences file could not be read; kept as Vellicor Prefs.unreadable"), 1);
  // The preferences name now holds a regular file.
  ASSERT_TRUE(QFileInfo(file()).isFile());
  PreferenceManager::Reset();
  PreferenceManager::LoadPrefs();
  EXPECT_EQ(ValueText::ToInt(PreferenceManager::GetPref("FadeDelay")), 5);
  // Still 1: the second load reads the new file without error.
  EXPECT_EQ(log.count("Error reading prefs file, aborting."), 1);
}

// A file whose lengths do not add up is copied aside before anything can overwrite it; a whole
// file is not.
TEST_F(Preferences, DamagedFilesAreKeptBeforeTheDefaultsAreSaved) {
  VectorStorage good;
  // A valid file as the store would save it, line end included.
  for (const char* text : {"FadeDelay", "7", "sounds", "False"}) good.Append(QByteArray(text));
  const QByteArray whole = good.GetVString() + '\n';
  QByteArray wrongLength = whole;
  // Raises the low byte of the first length by one: FadeDelay's 9 becomes 10, so every later
  // element is misread.
  wrongLength[1] = char(wrongLength[1] + 1);
  const struct {
    const char* name;
    QByteArray content;
    bool damaged;
  } cases[] = {
      {"whole", whole, false},
      {"whole without line end", good.GetVString(), false},
      {"empty", QByteArray(), false},
      {"one wrong length byte", wrongLength, true},
      {"cut short", whole.left(whole.size() - 4), true},
      {"a key without value", whole.chopped(1) + QByteArray("\x00\x03key", 5), true},
      {"random bytes", QByteArray("\x93\x11\xfe\x02\x7f\x00\xaa", 7), true},
  };
  for (const auto& c : cases) {
    // The config folder is emptied each case so an earlier case's damaged copy is not counted.
    for (const QString& name : QDir(xdg.config()).entryList(QDir::Files)) QFile::remove(xdg.config() + "/" + name);
    writeAll(file(), c.content);
    PreferenceManager::Reset();
    PreferenceManager::LoadPrefs();
    ASSERT_TRUE(PreferenceManager::SavePrefs()) << c.name;
    // One copy per damaged case and none for a whole or empty file, holding the bytes exactly as
    // they were.
    const QStringList kept = QDir(xdg.config()).entryList({"Vellicor Prefs.damaged-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), c.damaged ? 1 : 0) << c.name;
    if (c.damaged) {
      EXPECT_EQ(readAll(xdg.config() + "/" + kept.first()), c.content) << c.name;
    }
  }
}

TEST_F(Preferences, TheWatermarkTextIsBoundedWhereItIsStored) {
  const QString longText = QString(70000, QChar('w'));
  PreferenceManager::LoadPrefs();
  // A long text of the kind people stamp on shots is kept whole.
  const QString notice = QString::fromUtf8("© 2024 Example Studio — all rights reserved, no copying. ").repeated(16);
  ASSERT_GT(notice.size(), 800);
  PreferenceManager::SetPref("watermarkText", notice);
  EXPECT_EQ(PreferenceManager::GetPref("watermarkText").toString(), notice);
  // 70000 characters are cut to kMaxWatermarkChars.
  PreferenceManager::SetPref("watermarkText", longText);
  EXPECT_EQ(PreferenceManager::GetPref("watermarkText").toString(), QString(PreferenceManager::kMaxWatermarkChars, 'w'));
  // From the file too, and never cut inside a character.
  VectorStorage stored;
  stored.Append(QByteArray("watermarkText"));
  // kMaxWatermarkChars - 1 letters then a character of two UTF-16 units that would cross the
  // limit; the expected result drops that character and all after it rather than half of it.
  stored.Append((QString(PreferenceManager::kMaxWatermarkChars - 1, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + "tail").toUtf8());
  writeAll(file(), stored.GetVString() + '\n');
  PreferenceManager::Reset();
  PreferenceManager::LoadPrefs();
  EXPECT_EQ(ValueText::ToText(PreferenceManager::GetPref("watermarkText")),
            QString(PreferenceManager::kMaxWatermarkChars - 1, 'a').toUtf8());
}

// A preferences file of exactly the longest length read is read; one byte longer it is not.
TEST_F(Preferences, AFileOfTheLongestLengthIsReadAndOneByteMoreIsNot) {
  for (const qint64 extra : {qint64(0), qint64(1)}) {
    SCOPED_TRACE(extra);
    // Whole pairs and the line end, filled up with long values to the length wanted; the last
    // pair, "last" and its value, takes 8 bytes besides the value.
    const qint64 length = PreferenceManager::kMaxFileBytes + extra;
    // Starts with FadeDelay, adds 60000-byte filler pairs while over 65000 bytes remain, then
    // sizes the last value to hit the length: 1 is the line end, 8 the two 2-byte lengths plus the
    // four letters of last.
    QByteArray content = pairs({"FadeDelay", "7"});
    for (int n = 0; length - 1 - content.size() > 65000; ++n)
      content += pairs({QByteArray("f") + QByteArray::number(n).rightJustified(4, '0'), QByteArray(60000, 'x')});
    const QByteArray last(length - 1 - content.size() - 8, 'y');
    content += pairs({"last", last}) + '\n';
    ASSERT_EQ(content.size(), length);
    writeAll(file(), content);

    const int errorsBefore = log.count("Error reading prefs file, aborting.");
    PreferenceManager::Reset();
    PreferenceManager::LoadPrefs();
    // At the limit the file loads with its values; one byte over, the whole file is rejected and
    // FadeDelay stays at its default 5.
    if (extra == 0) {
      EXPECT_EQ(log.count("Error reading prefs file, aborting."), errorsBefore);
      EXPECT_EQ(PreferenceManager::GetPref("FadeDelay").toByteArray(), QByteArray("7"));
      EXPECT_EQ(PreferenceManager::GetPref("last").toByteArray(), last);
    } else {
      EXPECT_EQ(log.count("Error reading prefs file, aborting."), errorsBefore + 1);
      EXPECT_EQ(PreferenceManager::GetPref("FadeDelay"), QVariant(5));
    }
  }
}

// A first run on a fresh account: neither the preferences folder nor its parent exists. Saving
// makes them private to the user, as the XDG rules ask, and writes the file with the mode the
// umask leaves; a folder and a file the user already has keep the modes they have.
TEST_F(Preferences, SavingMakesAMissingPreferencesFolder) {
  const QString home = xdg.root() + "/fresh home";
  const struct {
    const char* what;
    bool existing;         // folder and file are there before, with the modes below
    mode_t folderMode;     // of the preferences folder after the save
    mode_t fileMode;       // of "Vellicor Prefs" after the save
  } cases[] = {
      {"nothing there yet", false, 0700, 0644},
      {"a folder and a file of the user's", true, 0750, 0640},
  };
  // With umask 022 a new file comes out 0644, so 0700 on a new folder is the save's own choice;
  // the old mask is restored afterwards.
  const mode_t umaskBefore = ::umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed each case so the first case really starts with neither the folder nor its parent.
    QDir(home).removeRecursively();
    const QString config = home + "/.config";
    const QString prefs = config + "/Vellicor Prefs";
    if (c.existing) {
      ASSERT_TRUE(QDir().mkpath(config));
      writeAll(prefs, pairs({"FadeDelay", "2"}));
      // Modes unlike both the defaults and the umask's result, so a save that reset them would
      // show.
      ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), c.folderMode), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(prefs).constData(), c.fileMode), 0);
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    PreferenceManager::Reset();
    PreferenceManager::LoadPrefs();
    PreferenceManager::SetPref("FadeDelay", 7);
    EXPECT_TRUE(PreferenceManager::SavePrefs());

    struct stat folder {}, file {};
    ASSERT_EQ(::stat(QFile::encodeName(config).constData(), &folder), 0) << "the preferences folder was not made";
    ASSERT_EQ(::stat(QFile::encodeName(prefs).constData(), &file), 0) << "the preferences file was not written";
    EXPECT_EQ(folder.st_mode & 07777, c.folderMode);
    EXPECT_EQ(file.st_mode & 07777, c.fileMode);
    if (!c.existing) {
      struct stat parent {};
      ASSERT_EQ(::stat(QFile::encodeName(home).constData(), &parent), 0);
      EXPECT_EQ(parent.st_mode & 07777, mode_t(0700)) << "a missing parent is made private too";
    }
    // What is on disk is what a later run reads.
    VectorStorage saved;
    saved.SetVString(readAll(prefs));
    QByteArray fade;
    // Reads the saved pairs back directly, without the store, to check the bytes a later run would
    // see.
    for (int i = 0; i + 1 < saved.Elements.size(); i += 2)
      if (saved.Elements[i].toByteArray() == "FadeDelay") fade = saved.Elements[i + 1].toByteArray();
    EXPECT_EQ(fade, "7");
  }
  ::umask(umaskBefore);
  // Restores the fixture's config folder for whatever runs after this test.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(xdg.config()));
}
