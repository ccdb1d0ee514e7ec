#pragma once
#include <QString>

#include <functional>

class QWidget;

// The question before a name that is taken is replaced: Yes or No, No the default. Tests install
// a handler that answers instead of the modal box.
namespace ReplaceQuestion {
using Handler = std::function<bool(const QString& path)>;
// True when the user chose to replace what is at path.
bool Ask(const QString& path, QWidget* over = nullptr);
// Installs a handler for the process; an empty one restores the real box.
void SetHandler(Handler handler);
}  // namespace ReplaceQuestion
