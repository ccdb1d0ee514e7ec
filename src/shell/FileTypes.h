#pragma once
#include "platform/desktop/FileType.h"

#include <QString>

// The program's three file types: "text", "video/quicktime" and "any". File dialogs and drop
// targets name them by their registered names.
namespace FileTypes {
extern FileType* pText;
extern FileType* pVideoQuicktime;
extern FileType* pAny;

// Makes and registers the three types, in that order; later calls do nothing.
void _Initialize();
// The Qt name filter for a registered name ("any" accepts every file); registers the types
// first when start-up has not. Empty for a name that is not one of ours.
QString NameFilter(const QString& registeredName);
}  // namespace FileTypes
