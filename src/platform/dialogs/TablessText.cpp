#include "platform/dialogs/TablessText.h"

QValidator::State TablessText::validate(QString& input, int& pos) const {
  // The caret keeps its place among the characters that stay.
  int before = 0;
  for (int i = 0; i < pos && i < input.size(); ++i)
    if (input.at(i) == QLatin1Char('\t')) ++before;
  if (input.contains(QLatin1Char('\t'))) {
    input.remove(QLatin1Char('\t'));
    pos -= before;
  }
  return Acceptable;
}
