#pragma once
#include <QList>

// Which X key symbols stand for each Mac virtual key code. A code may have several (the PC
// keyboard's Insert key is the Mac's Help key, Print Screen its F13); a code without an X
// counterpart has none.
class MacKeyTable {
public:
  // Mac virtual key codes run 0..127.
  static constexpr int kCodeCount = 128;
  static QList<unsigned long> KeySyms(int macCode);
};
