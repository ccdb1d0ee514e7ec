// gtest before Xlib, whose macros (None, Bool, ...) break gtest's headers.
#include <gtest/gtest.h>

#include "platform/x11/X11ScreenGrabber.h"
#include "platform/x11/X11Screens.h"
#include "support/XvfbServer.h"

#include <QProcess>
#include <QRegularExpression>

#include "support/X11TestClient.h"

// Rectangles in failure messages as "x,y wxh".
static void PrintTo(const QRect& r, std::ostream* out) {
  *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {
// The monitors as xrandr lists them, in root coordinates, the one it marks primary first.
QList<QRect> xrandrMonitors(const QString& display) {
  QProcess xrandr;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", display);
  xrandr.setProcessEnvironment(env);
  xrandr.start("xrandr", {"--listmonitors"});
  if (!xrandr.waitForFinished(10000)) return {};
  // " 1: +*NAME 640/100x400/100+640+0  OUTPUT": width/mm x height/mm + x + y.
  const QRegularExpression line(R"(^\s*\d+: \+?(\*?)\S+ (\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+))");
  QList<QRect> monitors;
  for (const QByteArray& text : xrandr.readAllStandardOutput().split('\n')) {
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(text));
    if (!m.hasMatch()) continue;
    const QRect rect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (m.captured(1) == "*")
      monitors.prepend(rect);
    else
      monitors.append(rect);
  }
  return monitors;
}
}  // namespace

TEST(X11Screens, OneMonitorIsTheWholeRoot) {
  XvfbServer server(1280, 1024);
  ASSERT_TRUE(server.ok());
  X11Screens screens(server.display().toLatin1());
  EXPECT_EQ(screens.List(), QList<QRect>{QRect(0, 0, 1280, 1024)});
  EXPECT_EQ(screens.Count(), 1);
}

// The primary monitor is first and at (0, 0); the others keep their places relative to it, and
// grabs and the mouse follow the same coordinates.
TEST(X11Screens, PrimaryComesFirstAtTheOrigin) {
  XvfbServer server(1280, 1024);
  ASSERT_TRUE(server.ok());
  X11TestClient client(server.display());
  ASSERT_TRUE(client.ok());
  client.SetMonitors({QRect(640, 0, 640, 512), QRect(0, 0, 640, 512), QRect(640, 512, 640, 512)});

  X11Screens screens(server.display().toLatin1());
  EXPECT_EQ(screens.List(),
            (QList<QRect>{QRect(0, 0, 640, 512), QRect(-640, 0, 640, 512), QRect(0, 512, 640, 512)}));

  client.FillRoot(QRect(0, 0, 640, 512), 0x0000FF);
  client.FillRoot(QRect(640, 0, 640, 512), 0x00FF00);
  X11ScreenGrabber grabber(server.display().toLatin1());
  const QImage left = grabber.Grab(QRect(-640, 0, 640, 512));
  const QImage primary = grabber.Grab(QRect(0, 0, 640, 512));
  ASSERT_FALSE(left.isNull());
  ASSERT_FALSE(primary.isNull());
  EXPECT_EQ(left.pixel(320, 256), qRgb(0, 0, 255));
  EXPECT_EQ(primary.pixel(320, 256), qRgb(0, 255, 0));

  client.MoveTo(700, 30);
  EXPECT_EQ(grabber.MousePosition(), QPoint(60, 30));
  client.MoveTo(10, 20);
  EXPECT_EQ(grabber.MousePosition(), QPoint(-630, 20));
}

// What the program takes as its screens is what another reader of the server sees: every
// monitor, each where and as large as it is, the primary first.
TEST(X11Screens, MonitorsAreTheOnesXrandrLists) {
  const struct {
    const char* name;
    QVector<QRect> monitors;  // the primary first
  } layouts[] = {
      {"the main monitor on the right, lower than the left one", {QRect(640, 0, 640, 400), QRect(0, 0, 640, 480)}},
      {"three, the main one in the middle and one of odd size",
       {QRect(427, 0, 426, 480), QRect(0, 0, 427, 480), QRect(853, 17, 427, 301)}},
      {"two the same, mirrored", {QRect(0, 0, 800, 480), QRect(0, 0, 800, 480)}},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    // A server of its own: the monitors of a connection just closed may not have gone yet.
    XvfbServer server(1280, 480);
    ASSERT_TRUE(server.ok());
    X11TestClient client(server.display());
    ASSERT_TRUE(client.ok());
    client.SetMonitors(layout.monitors);
    const QList<QRect> listed = xrandrMonitors(server.display());
    ASSERT_EQ(listed.size(), layout.monitors.size());
    EXPECT_EQ(X11Screens::RootMonitors(client.d), listed);
    X11Screens screens(server.display().toLatin1());
    EXPECT_EQ(screens.Count(), listed.size());
    EXPECT_EQ(screens.Origin(), listed.first().topLeft());
    QList<QRect> desktop;
    for (const QRect& rect : listed) desktop.append(rect.translated(-listed.first().topLeft()));
    EXPECT_EQ(screens.List(), desktop);
  }
}

// Monitors came with RandR 1.5: a server speaking that or later is asked for them, an older one
// gives the root window as the one screen.
TEST(X11Screens, MonitorsAreAskedForFromRandr15On) {
  XvfbServer server(1280, 480);
  ASSERT_TRUE(server.ok());
  X11TestClient client(server.display());
  ASSERT_TRUE(client.ok());
  const QList<QRect> monitors{QRect(640, 0, 640, 400), QRect(0, 0, 640, 480)};
  client.SetMonitors(QVector<QRect>(monitors.begin(), monitors.end()));
  const QList<QRect> root{QRect(0, 0, 1280, 480)};
  const struct {
    int major, minor;
    QList<QRect> screens;
  } versions[] = {
      {0, 0, root}, {1, 1, root}, {1, 4, root}, {1, 5, monitors}, {1, 6, monitors}, {2, 0, monitors}, {2, 4, monitors},
  };
  for (const auto& v : versions) {
    SCOPED_TRACE(testing::Message() << "RandR " << v.major << "." << v.minor);
    EXPECT_EQ(X11Screens::RootMonitors(client.d, v.major, v.minor), v.screens);
  }
}

// The server's own order is kept, but for the primary, which goes first wherever it is reported;
// a monitor without area is no screen.
TEST(X11Screens, ThePrimaryGoesFirstAndEmptyMonitorsAreLeftOut) {
  const QRect a(0, 0, 640, 480), b(640, 0, 640, 400), c(1280, 0, 320, 200);
  using M = X11Screens::ReportedMonitor;
  const struct {
    const char* name;
    QList<M> reported;
    QList<QRect> screens;
  } cases[] = {
      {"primary reported first", {{a, true}, {b, false}, {c, false}}, {a, b, c}},
      {"primary reported last", {{a, false}, {b, false}, {c, true}}, {c, a, b}},
      {"primary in the middle", {{a, false}, {b, true}, {c, false}}, {b, a, c}},
      {"no primary", {{b, false}, {a, false}}, {b, a}},
      {"one without height, one without width", {{a, true}, {QRect(0, 0, 640, 0), false}, {QRect(0, 0, 0, 480), false}, {c, false}}, {a, c}},
      {"none", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(X11Screens::Arrange(c.reported), c.screens);
  }
}

TEST(X11Screens, NoServerMeansNoScreens) {
  X11Screens screens(":9999");
  EXPECT_TRUE(screens.List().isEmpty());
}
