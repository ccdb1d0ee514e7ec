#pragma once
#include <QString>

// The user-visible texts, each looked up by "LocalizedStrings." and its name.
namespace LocalizedStrings {
QString kInitializationError();
}
