#include "platform/SystemVersion.h"

namespace {
SystemVersion::Handler& handler() {
  static SystemVersion::Handler h;
  return h;
}

// Themes name the desktop release whose window features they need. This layer gives every one
// of those features (shaped, transparent, floating windows), so it answers with the highest
// version that form can name; a theme asking for more is left out.
constexpr int32_t kProvidedVersion = 0x1099;
}  // namespace

std::optional<int32_t> SystemVersion::Query() {
  if (handler()) return handler()();
  return kProvidedVersion;
}

void SystemVersion::SetHandler(Handler h) { handler() = std::move(h); }
