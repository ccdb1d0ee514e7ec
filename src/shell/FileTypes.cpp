#include "shell/FileTypes.h"

namespace FileTypes {
FileType* pText = nullptr;
FileType* pVideoQuicktime = nullptr;
FileType* pAny = nullptr;

namespace {
FileType* make(const char* name, const char* extensions, const char* macType, const char* macCreator) {
  auto* type = new FileType;
  type->Name = QString::fromLatin1(name);
  type->Extensions = QString::fromLatin1(extensions);
  type->MacType = QString::fromLatin1(macType);
  type->MacCreator = QString::fromLatin1(macCreator);
  // Turning it into text registers it.
  type->ToText();
  return type;
}
}  // namespace

void _Initialize() {
  if (pText) return;
  // Kept for the whole run, as the registrations refer to them.
  pText = make("text", "", "TEXT", "R*ch");
  pVideoQuicktime = make("video/quicktime", ".moov;.mov;.qt", "MooV", "TVOD");
  pAny = make("any", "", "????", "????");
}

QString NameFilter(const QString& registeredName) {
  _Initialize();
  return FileType::NameFilter(registeredName);
}
}  // namespace FileTypes
