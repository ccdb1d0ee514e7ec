#pragma once
#include "platform/desktop/StoredFile.h"

#include <QList>

// The random parts of the new names StoredFile makes beside a file come from the given values in
// turn, the last one over and over, while this is alive.
class NewNameValues {
public:
  explicit NewNameValues(QList<quint64> values) : values_(std::move(values)) {
    StoredFile::SetNewNameSource([this] { return values_.size() > 1 ? values_.takeFirst() : values_.first(); });
  }
  ~NewNameValues() { StoredFile::SetNewNameSource({}); }
  NewNameValues(const NewNameValues&) = delete;
  NewNameValues& operator=(const NewNameValues&) = delete;

private:
  QList<quint64> values_;
};
