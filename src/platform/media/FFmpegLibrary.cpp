/*
 * Opens the FFmpeg libraries with dlopen on first request and resolves each listed function into
 * one table. call_once runs the loading a single time, even across threads; its error is kept for
 * every later Load, and Get's table is filled only when every library and function was found.
 */
#include "platform/media/FFmpegLibrary.h"

#include <dlfcn.h>
#include <mutex>

namespace {
FFmpegLibrary::Functions functions;
bool loaded = false;
QString loadError;

// The libraries of the major versions the headers describe.
QByteArray soname(const char* base, int major) { return QByteArray(base) + ".so." + QByteArray::number(major); }

void load() {
  const QByteArray names[] = {soname("libavutil", LIBAVUTIL_VERSION_MAJOR),
                              soname("libswscale", LIBSWSCALE_VERSION_MAJOR),
                              soname("libavcodec", LIBAVCODEC_VERSION_MAJOR),
                              soname("libavformat", LIBAVFORMAT_VERSION_MAJOR)};
  void* handles[4] = {};
  for (int i = 0; i < 4; ++i) {
    // Kept open for the life of the program: frames and contexts may outlive any one movie.
    handles[i] = dlopen(names[i].constData(), RTLD_NOW | RTLD_LOCAL);
    // The first library that fails to open ends the load, and the error names that library.
    if (!handles[i]) {
      loadError = QStringLiteral("The movie libraries are missing (%1).").arg(QString::fromLatin1(names[i]));
      return;
    }
  }
  // Searches the libraries in the order they were opened; the first one that exports the symbol
  // wins.
  auto find = [&](const char* symbol) -> void* {
    for (void* handle : handles)
      if (void* address = dlsym(handle, symbol)) return address;
    return nullptr;
  };
  FFmpegLibrary::Functions found;
  bool complete = true;
// Runs for every listed function, so when several are missing the error names the last of them.
#define VELLICOR_FFMPEG_RESOLVE(name)                                        \
  found.name = reinterpret_cast<decltype(&::name)>(find(#name));             \
  if (!found.name) {                                                         \
    complete = false;                                                        \
    loadError = QStringLiteral("The movie libraries lack %1.").arg(#name);   \
  }
  VELLICOR_FFMPEG_FUNCTIONS(VELLICOR_FFMPEG_RESOLVE)
#undef VELLICOR_FFMPEG_RESOLVE
  if (!complete) return;
  // Assigned only when every function was found, so Get never exposes a partial table.
  functions = found;
  loaded = true;
}
}  // namespace

bool FFmpegLibrary::Load(QString* error) {
  static std::once_flag once;
  std::call_once(once, load);
  if (!loaded && error) *error = loadError;
  return loaded;
}

const FFmpegLibrary::Functions& FFmpegLibrary::Get() { return functions; }
