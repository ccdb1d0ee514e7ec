#include "support/X11HelperProcess.h"

#include "support/VellicorProcess.h"
#include "support/XTestDriver.h"
#include "support/XvfbServer.h"

#include <QStringList>

#include <gtest/gtest.h>

// The keys that cancel a movie's writing, typed into a watched window of a program on the real X
// server with their modifier sent in the same go: Control is let go before the program handles
// the key, and the press still counts as Control-.
namespace {
struct CancelRow {
  const char* name;
  QStringList modifiers;
  const char* key;
  const char* outcome;
};
}  // namespace

TEST(CancelKeysX11, AModifierTypedTogetherWithTheKeyCountsForIt) {
  XvfbServer server(640, 480);
  ASSERT_TRUE(server.ok());
  XTestDriver input(server.display());
  X11HelperProcess helper(server.display(), {"cancel-keys"});
  ASSERT_EQ(helper.ReadLine(), "ready") << qPrintable(helper.Errors());
  ASSERT_TRUE(VellicorProcess::waitFor([&] { return input.focusedWindowName() == "Cancel Keys"; }))
      << input.focusedWindowName().toStdString();
  const CancelRow rows[] = {
      {"Control-.", {"Control_L"}, "period", "cancelled"},
      {"right Control-.", {"Control_R"}, "period", "cancelled"},
      {"Escape", {}, "Escape", "cancelled"},
      {". alone", {}, "period", "kept"},
      {"Alt-.", {"Alt_L"}, "period", "kept"},
  };
  constexpr int kPresses = 200;
  for (const CancelRow& row : rows) {
    SCOPED_TRACE(row.name);
    for (int press = 1; press <= kPresses; ++press) {
      input.tapTogether(row.modifiers, row.key);
      ASSERT_EQ(helper.ReadLine(5000).toStdString(), row.outcome) << "press " << press;
    }
  }
}
