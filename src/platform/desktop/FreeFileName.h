#pragma once
#include <QString>

#include <functional>
#include <limits>

// The first of candidate(0), candidate(1), ... that names nothing on disk, a dangling link
// included: writing or renaming to it would otherwise land wherever the link points. Empty when
// the first `tries` names are all taken.
QString FreeFileName(const std::function<QString(int)>& candidate, int tries = std::numeric_limits<int>::max());
