/*
 * Checks that ShowURL hands only http and https addresses to the opener set through SetOpener,
 * trimmed and escaped, and refuses the rest.
 */
#include "platform/desktop/WebLinks.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(WebLinks, OpensOnlyWebAddresses) {
  QStringList opened;
  WebLinks::SetOpener([&](const QString& url) {
    opened << url;
    return true;
  });
  const struct {
    const char* link;
    bool opens;
  } cases[] = {
      {"https://example.org/themes", true}, {"HTTP://example.org", true},    {" http://example.org/a b ", true},
      {"file:///etc/passwd", false},        {"javascript:alert(1)", false}, {"/usr/bin/xterm", false},
      {"ftp://example.org", false},         {"", false},                    {"http://", false},
  };
  for (const auto& c : cases) EXPECT_EQ(WebLinks::ShowURL(QString::fromLatin1(c.link)), c.opens) << c.link;
  // Only the three web cases arrive: the scheme comes lowered, outer spaces go and the inner space
  // becomes %20.
  EXPECT_EQ(opened, (QStringList{"https://example.org/themes", "http://example.org", "http://example.org/a%20b"}));
  // The lambda holds a reference to opened, so the opener is cleared before that list goes.
  WebLinks::SetOpener({});
}
