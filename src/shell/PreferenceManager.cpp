#include "shell/PreferenceManager.h"

#include "capture/GlobalCapture.h"
#include "hotkeys/KeyCombo.h"
#include "platform/desktop/Descriptor.h"
#include "platform/desktop/FreeFileName.h"
#include "platform/dialogs/MessageBoxes.h"
#include "platform/desktop/StoredFile.h"
#include "platform/desktop/UserFolders.h"
#include "platform/ValueText.h"
#include "shell/App.h"
#include "shell/LocalizedStrings.h"
#include "shell/RunTools.h"
#include "shell/VectorStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <exception>
#include <memory>
#include <vector>

#include <unistd.h>

namespace PreferenceManager {
namespace {
struct Store {
  std::vector<std::pair<QByteArray, QVariant>> entries;
  // Folded key -> position in entries.
  QHash<QByteArray, size_t> index;
};
std::unique_ptr<Store> prefbox;

// Set when the file existed but could not be read: it must not be overwritten with the defaults
// before it has been moved out of the way.
QString unreadableFile;

// The preferences folder could not be made or written at start, and the user was told.
bool folderFailureTold = false;

void log(const QString& text) { RunTools::DebugWrite(text); }

// Only A-Z fold; other bytes (UTF-8 included) must match exactly.
QByteArray fold(const QByteArray& key) {
  QByteArray folded = key;
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return folded;
}

Store& store() {
  if (!prefbox) prefbox = std::make_unique<Store>();
  return *prefbox;
}

// The watermark text is bounded where it is stored, whoever sets it.
QVariant boundedValue(const QByteArray& folded, const QVariant& value) {
  if (folded != "watermarktext") return value;
  const QString text = value.typeId() == QMetaType::QString ? value.toString() : QString::fromUtf8(ValueText::ToText(value));
  if (text.size() <= kMaxWatermarkChars) return value;
  log(QStringLiteral("The watermark text is longer than %1 characters; the rest is dropped").arg(kMaxWatermarkChars));
  const QString bounded = BoundWatermark(text);
  if (value.typeId() == QMetaType::QString) return bounded;
  return bounded.toUtf8();
}

void setBytesKey(const QByteArray& key, const QVariant& given) {
  Store& s = store();
  const QByteArray folded = fold(key);
  const QVariant value = boundedValue(folded, given);
  const auto it = s.index.constFind(folded);
  if (it != s.index.constEnd()) {
    s.entries[*it] = {key, value};
    return;
  }
  s.index.insert(folded, s.entries.size());
  s.entries.emplace_back(key, value);
}

void replaceCombo(KeyCombo*& slot) {
  KeyCombo* old = slot;
  slot = new KeyCombo();
  delete old;
}

// Moves an unreadable preferences file to the first free name beside it, so saving cannot
// destroy what might still be recovered from it. False when it is still in the way.
bool keepUnreadableFileAside(const QString& path) {
  if (unreadableFile.isEmpty() || unreadableFile != path) return true;
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
    unreadableFile.clear();
    return true;
  }
  const QString aside = FreeFileName([&](int n) {
    return n == 0 ? path + QStringLiteral(".unreadable") : QStringLiteral("%1.unreadable-%2").arg(path).arg(n);
  });
  if (!QDir().rename(path, aside)) {
    log(QStringLiteral("The preferences file could not be read and could not be moved aside; not saving over it."));
    return false;
  }
  log(QStringLiteral("The preferences file could not be read; kept as ") + QFileInfo(aside).fileName());
  unreadableFile.clear();
  return true;
}

// The defaults, in the order RestoreDefaultPrefs stores them.
QList<QPair<QString, QVariant>> defaults() {
  VectorStorage filetypes;
  for (const char* text : {"prvw", "Preview", "emal", "Mail", "sfri", "Safari"}) filetypes.Append(QByteArray(text));
  const QByteArray support = QFile::encodeName(App::SupportFolder());
  return {
      {QStringLiteral("filetypes"), filetypes.GetVString()},
      {QStringLiteral("invokekey"), QByteArray(1, char(100))},         // F8
      {QStringLiteral("screenshotkey"), QByteArray(1, char(98))},      // F7
      {QStringLiteral("regionkey"), QByteArray(1, char(97))},          // F6
      {QStringLiteral("objectkey"), QByteArray("\x61\x38", 2)},        // F6 with Shift
      {QStringLiteral("ShowSplash"), true},
      {QStringLiteral("showcursor"), true},
      {QStringLiteral("watermarkPos"), 0},
      {QStringLiteral("watermarkText"), QByteArray("<date>, <time>")},
      {QStringLiteral("watermarkUsed"), false},
      {QStringLiteral("theme"), QByteArray("Triangles")},
      {QStringLiteral("sounds"), true},
      {QStringLiteral("warndelete"), true},
      {QStringLiteral("scratchfolder"), support},
      {QStringLiteral("ImageCacheFolderLocation"), support},
      {QStringLiteral("movieScalePreference"), 3},
      {QStringLiteral("movieFollowMouse"), true},
      {QStringLiteral("multisaveformat"), QByteArray("JPEG")},
      {QStringLiteral("EnableDockClick"), true},
      {QStringLiteral("FadeDelay"), 5},
      {QStringLiteral("dimscreen"), true},
      {QStringLiteral("PPFunction"), 1},
      {QStringLiteral("PPAddToCache"), true},
      {QStringLiteral("PPCopyToClipboard"), false},
      {QStringLiteral("ShowingPrefTab"), 0},
      {QStringLiteral("printsettings"), QByteArray("")},
      // The rectangle at (0, 0) of size 800 x 590 in its serial form.
      {QStringLiteral("lastselrect"), QByteArray("\x00\x00\x00\x00\x03\x20\x02\x4E", 8)},
      {QStringLiteral("exportFormat"), QByteArray("NONE")},
      {QStringLiteral("exportQuality"), 900},
      // The crash reporter's server; none until the user names one.
      {QStringLiteral("CrashReportServer"), QByteArray("")},
  };
}

void readFile() {
  log(QStringLiteral("Finding Preferences Item"));
  const QString path = PrefFile();
  if (path.isEmpty()) {
    log(QStringLiteral("Preferences Item is nil, aborting."));
    return;
  }
  // A save cut off by the end of an earlier run left its new file beside the preferences.
  const QFileInfo file(path);
  for (const QString& name : StoredFile::RemoveReplaceLeftovers(file.path(), {file.fileName()}))
    log(QStringLiteral("Removed a new preferences file an earlier run did not finish: ") + name);
  QByteArray content;
  QString why;
  const StoredFile::Status status = StoredFile::Read(path, kMaxFileBytes, content, &why);
  if (status == StoredFile::Status::Missing) return;
  log(QStringLiteral("Reading Preferences File"));
  if (status != StoredFile::Status::Ok) {
    log(QStringLiteral("Error reading prefs file, aborting."));
    log(path + QStringLiteral(": ") + why);
    unreadableFile = path;
    // The run goes on, but not with the user's settings: a terminal is told which file and why.
    App::TellWhy(QStringLiteral("the preferences file \"%1\" cannot be read (%2); this run uses the default "
                                "settings, and the file is moved aside under a name of its own before they are "
                                "saved.")
                     .arg(QDir::toNativeSeparators(path), why));
    return;
  }
  // A whole file is whole pairs, then the line end the writer adds.
  const QByteArray body = content.endsWith('\n') && VectorStorage::IsWhole(content.chopped(1)) ? content.chopped(1) : content;
  qsizetype count = 0;
  if (!VectorStorage::IsWhole(body, &count) || count % 2 != 0) {
    // What follows the damage is lost to this run; the file is kept for whoever can mend it.
    const QString kept = StoredFile::KeepDamagedCopy(path);
    if (kept.isEmpty()) {
      log(QStringLiteral("The preferences file is damaged and could not be kept; it will be moved aside before saving"));
      unreadableFile = path;
    } else {
      log(QStringLiteral("The preferences file is damaged (its lengths do not add up); the old file is kept as ") +
          QFileInfo(kept).fileName());
    }
  }
  log(QStringLiteral("Parsing Preferences"));
  // Pairs while both members exist; the empty element of the line end is left over.
  QByteArray pendingKey;
  bool haveKey = false;
  VectorStorage::ForEachElement(content, [&](const QByteArray& element) {
    if (!haveKey) {
      pendingKey = element;
      haveKey = true;
      return;
    }
    setBytesKey(pendingKey, element);
    haveKey = false;
  });
}
}  // namespace

bool MakePrefsFolder() {
  const QString folder = UserFolders::Preferences();
  if (folder.isEmpty()) return false;
  UserFolders::Failure failure;
  QString why;
  if (!UserFolders::MakeFolder(folder, &failure)) {
    why = QStringLiteral("the preferences folder \"%1\" cannot be made").arg(QDir::toNativeSeparators(folder));
    if (!failure.step.isEmpty() && failure.step != folder)
      why += QStringLiteral(": \"%1\" cannot be made").arg(QDir::toNativeSeparators(failure.step));
    if (failure.error != 0) why += QStringLiteral(" (%1)").arg(Descriptor::ErrorText(failure.error));
  } else if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
    why = QStringLiteral("the preferences folder \"%1\" cannot be written (%2)")
              .arg(QDir::toNativeSeparators(folder), Descriptor::ErrorText(errno));
  } else {
    folderFailureTold = false;
    return true;
  }
  folderFailureTold = true;
  log(QStringLiteral("Preferences folder unusable: ") + why);
  App::TellWhy(why + QStringLiteral("; this run goes on, but no setting it changes can be kept."));
  MessageBoxes::Show(LocalizedStrings::kInitializationError());
  return false;
}

bool FolderFailureTold() { return folderFailureTold; }

QString PrefFile() {
  const QString folder = UserFolders::Preferences();
  if (folder.isEmpty()) return QString();
  return folder + QStringLiteral("/Vellicor Prefs");
}

QString BoundWatermark(const QString& text) {
  if (text.size() <= kMaxWatermarkChars) return text;
  qsizetype end = kMaxWatermarkChars;
  if (text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end);
}

void RestoreDefaultPrefs() {
  log(QStringLiteral("Setting Default Preferences"));
  for (const auto& entry : defaults()) SetPref(entry.first, entry.second);
  log(QStringLiteral("Done Setting Default Preferences"));
}

void LoadPrefs() {
  try {
    log(QStringLiteral("NewLoadPrefs()"));
    if (!prefbox) {
      log(QStringLiteral("Allocating Preferences Dictionary."));
      store();
    }
    RestoreDefaultPrefs();
    readFile();
  } catch (const std::exception&) {
    log(QStringLiteral("nilObjectException ocurred while loading preferences."));
    MessageBoxes::Show(LocalizedStrings::kInitializationError());
  }
  InitPrefs();
}

void InitPrefs() {
  try {
    log(QStringLiteral("Finalizing Preferences"));
    replaceCombo(GlobalCapture::key_objects);
    replaceCombo(GlobalCapture::key_captureRegion);
    replaceCombo(GlobalCapture::key_invoke);
    replaceCombo(GlobalCapture::key_screenshot);
    GlobalCapture::key_objects->LoadString(ValueText::ToText(GetPref(QStringLiteral("objectkey"))));
    GlobalCapture::key_invoke->LoadString(ValueText::ToText(GetPref(QStringLiteral("invokekey"))));
    GlobalCapture::key_screenshot->LoadString(ValueText::ToText(GetPref(QStringLiteral("screenshotkey"))));
    GlobalCapture::key_captureRegion->LoadString(ValueText::ToText(GetPref(QStringLiteral("regionkey"))));
    log(QStringLiteral("Done Finalizing Preferences"));
  } catch (const std::exception&) {
    MessageBoxes::Show(LocalizedStrings::kInitializationError());
    log(QStringLiteral("nilobject exception initializing preferences"));
  }
}

bool SavePrefs() {
  if (!prefbox) {
    log(QStringLiteral("Attempted to save empty preferences dictionary."));
    store();
  }
  // Before LoadPrefs the store holds no file content; writing it would lose the user's settings.
  if (!GlobalCapture::key_invoke) {
    log(QStringLiteral("save called too soon."));
    return false;
  }
  SetPref(QStringLiteral("invokekey"), GlobalCapture::key_invoke->SaveString());
  if (GlobalCapture::key_captureRegion)
    SetPref(QStringLiteral("regionkey"), GlobalCapture::key_captureRegion->SaveString());
  if (GlobalCapture::key_screenshot)
    SetPref(QStringLiteral("screenshotkey"), GlobalCapture::key_screenshot->SaveString());
  if (GlobalCapture::key_objects) SetPref(QStringLiteral("objectkey"), GlobalCapture::key_objects->SaveString());

  VectorStorage list;
  for (const auto& [key, value] : store().entries) {
    const QByteArray text = ValueText::ToText(value);
    // The list would leave out the long member alone and pair every later key with the wrong
    // value; the whole pair goes instead.
    if (key.size() > VectorStorage::kMaxElementBytes || text.size() > VectorStorage::kMaxElementBytes) {
      log(QStringLiteral("Preference too long to store, left out: ") + QString::fromUtf8(key.left(80)));
      continue;
    }
    list.Append(key);
    list.Append(text);
  }

  const QString path = PrefFile();
  if (path.isEmpty()) {
    log(QStringLiteral("Prefs Folderitem to Save = nil"));
    return false;
  }
  // At a first run the preferences folder may not be there yet.
  UserFolders::MakeFolder(QFileInfo(path).absolutePath());
  if (!keepUnreadableFileAside(path)) return false;
  // Written beside the file and renamed over it, so a failed or interrupted save leaves the
  // previous file whole, and a link at the name is replaced, never written through.
  if (!StoredFile::Replace(path, list.GetVString() + '\n')) {
    log(QStringLiteral("Couldn't write preferences file."));
    return false;
  }
  return true;
}

QVariant GetPref(const QString& key) {
  Store& s = store();
  const auto it = s.index.constFind(fold(key.toUtf8()));
  if (it != s.index.constEnd()) return s.entries[*it].second;
  log(QStringLiteral("No such prefkey: ") + key);
  return QVariant(QByteArray(""));
}

void SetPref(const QString& key, const QVariant& value) { setBytesKey(key.toUtf8(), value); }

QList<QPair<QByteArray, QVariant>> Entries() {
  QList<QPair<QByteArray, QVariant>> out;
  for (const auto& [key, value] : store().entries) out.append({key, value});
  return out;
}

void Reset() {
  prefbox.reset();
  unreadableFile.clear();
  folderFailureTold = false;
  for (KeyCombo** slot : {&GlobalCapture::key_invoke, &GlobalCapture::key_screenshot,
                          &GlobalCapture::key_captureRegion, &GlobalCapture::key_objects}) {
    delete *slot;
    *slot = nullptr;
  }
}
}  // namespace PreferenceManager
