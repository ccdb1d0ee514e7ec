// The preferences loader reads "Vellicor Prefs" as it finds it. Whatever it loads must save and
// load again to the same store.
#include "shell/PreferenceManager.h"

#include "capture/GlobalCapture.h"
#include "hotkeys/KeyCombo.h"
#include "platform/ValueText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
QTemporaryDir* folder = nullptr;

QMap<QByteArray, QByteArray> storeAsText() {
  QMap<QByteArray, QByteArray> out;
  for (const auto& [key, value] : PreferenceManager::Entries()) out.insert(key.toLower(), ValueText::ToText(value));
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every save syncs the file to disk; in memory that costs nothing and the fuzzer runs far faster.
  const bool shm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
  folder = new QTemporaryDir(shm ? QStringLiteral("/dev/shm/vellicor-fuzz-XXXXXX") : QString());
  // libFuzzer ends the run with exit(): the folder goes then, or every run would leave one in memory.
  std::atexit([] { delete folder; });
  qputenv("XDG_CONFIG_HOME", folder->path().toUtf8());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = folder->path() + "/Vellicor Prefs";
  // Damaged files kept aside by the last run go, so the folder does not fill up.
  for (const QString& name : QDir(folder->path()).entryList(QDir::Files))
    if (name != QLatin1String("Vellicor Prefs")) QFile::remove(folder->path() + "/" + name);
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  PreferenceManager::Reset();
  PreferenceManager::LoadPrefs();
  if (!GlobalCapture::key_invoke || !GlobalCapture::key_screenshot || !GlobalCapture::key_captureRegion ||
      !GlobalCapture::key_objects)
    abort();
  const QMap<QByteArray, QByteArray> loaded = storeAsText();
  if (!PreferenceManager::SavePrefs()) abort();

  PreferenceManager::Reset();
  PreferenceManager::LoadPrefs();
  if (storeAsText() != loaded) abort();
  return 0;
}
