// VectorStorage.SetVString takes any bytes; what it reads must write back to a string that
// reads the same again.
#include "shell/VectorStorage.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  VectorStorage list;
  list.SetVString(input);
  if (list.Elements.isEmpty()) abort();  // one element at least, even for no bytes
  qsizetype total = 0;
  for (const QVariant& e : list.Elements) total += e.toByteArray().size();
  if (total > input.size()) abort();

  VectorStorage again;
  again.SetVString(list.GetVString());
  if (again.Elements != list.Elements) abort();
  // Appending to a list that holds elements keeps them in front.
  again.SetVString(input);
  if (again.Elements.size() != 2 * list.Elements.size()) abort();
  return 0;
}
