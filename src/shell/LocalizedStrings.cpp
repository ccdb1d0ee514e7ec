/*
 * Supplies the start-up failure message as a fixed English text.
 */
#include "shell/LocalizedStrings.h"

namespace LocalizedStrings {
QString kInitializationError() {
  return QStringLiteral("Vellicor could not start. Please restart the program.");
}
}  // namespace LocalizedStrings
