#include "hotkeys/Themes.h"

namespace Themes {
void LoadThemes() {}
}  // namespace Themes
