#pragma once

// The installed themes and the current one.
namespace Themes {
void LoadThemes();
}
