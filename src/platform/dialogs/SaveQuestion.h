#pragma once
#include <QString>

#include <functional>

class QWidget;

// The question before unsaved work is closed: Save, Discard or Cancel. Tests install a handler
// that answers instead of the modal box.
namespace SaveQuestion {
enum class Answer { Save, Discard, Cancel };
using Handler = std::function<Answer(const QString& text)>;
// Return picks Save, Escape Cancel.
Answer Ask(const QString& text, const QString& detail, QWidget* over = nullptr);
// Installs a handler for the process; an empty one restores the real box.
void SetHandler(Handler handler);
}  // namespace SaveQuestion
