#include "support/ProgramSession.h"

#include <algorithm>
#include <cstdio>

#include "platform/desktop/StoredFile.h"
#include "shell/VectorStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {
// Only a regular file: tests plant FIFOs where the program keeps its files.
QByteArray readFile(const QString& path) {
  QByteArray data;
  StoredFile::Read(path, 256 * 1024 * 1024, data);
  return data;
}
}  // namespace

ProgramSession::ProgramSession(int width, int height) : x(width, height) {
  input = std::make_unique<XTestDriver>(x.display());
  program = std::make_unique<VellicorProcess>(xdg, x.display());
  setPrefs({});
  QDir().mkpath(xdg.supportFolder());
  QFile marker(xdg.supportFolder() + "/pidfile");
  if (marker.open(QIODevice::WriteOnly)) marker.write("1\n");
}

ProgramSession::~ProgramSession() {
  if (program->running()) program->terminate();
  // A failure seen only in CI is read from what the program said; the end of its log will do.
  if (::testing::Test::HasFailure()) {
    const QList<QByteArray> lines = logLines();
    std::fprintf(stderr, "--- the program's log, last lines ---\n");
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - 40); i < lines.size(); ++i)
      std::fprintf(stderr, "%s\n", lines.at(i).constData());
    std::fprintf(stderr, "--- its standard error ---\n%s\n", program->stderrText().right(4000).constData());
  }
}

void ProgramSession::setPrefs(const QList<QPair<QByteArray, QByteArray>>& prefs) {
  VectorStorage file;
  file.Append(QByteArray("ShowSplash"));
  file.Append(QByteArray("False"));
  for (const auto& p : prefs) {
    file.Append(p.first);
    file.Append(p.second);
  }
  QFile out(xdg.config() + "/Vellicor Prefs");
  if (out.open(QIODevice::WriteOnly)) out.write(file.GetVString());
}

bool ProgramSession::startWindowManager() {
  windowManager = std::make_unique<WindowManager>(x.display(), xdg.environment(x.display()));
  return windowManager->start();
}

bool ProgramSession::startTray() {
  tray = std::make_unique<SystemTray>(x.display(), xdg.environment(x.display()));
  return tray->start();
}

void ProgramSession::setEnv(const QString& name, const QString& value) { program->setEnv(name, value); }

bool ProgramSession::start() {
  if (!x.ok() || !input->ok() || !program->start()) return false;
  // The hot-key monitor acts once the image cache exists, the last step that logs. Two busy cores
  // may take more than ten seconds to get there.
  const QByteArray done = "Setting up darkmask";
  VellicorProcess::waitFor([&] { return countLog(done) > 0 || !program->running(); }, VellicorProcess::kStartLimitMs);
  return countLog(done) > 0;
}

bool ProgramSession::quit() { return program->terminate(); }

QByteArray ProgramSession::savedPref(const QByteArray& key) const {
  VectorStorage list;
  list.SetVString(readFile(xdg.config() + "/Vellicor Prefs"));
  for (int i = 0; i + 1 < list.Elements.size(); i += 2)
    if (list.Elements.at(i).toByteArray() == key) return list.Elements.at(i + 1).toByteArray();
  return QByteArray();
}

QByteArray ProgramSession::log() const { return readFile(xdg.supportFolder() + "/crash.log"); }

QList<QByteArray> ProgramSession::logLines() const { return log().split('\n'); }

int ProgramSession::countLog(const QByteArray& line) const { return int(logLines().count(line)); }

bool ProgramSession::waitForLog(const QByteArray& line, int count, int timeoutMs) const {
  return VellicorProcess::waitFor([&] { return countLog(line) >= count; }, timeoutMs);
}

QString ProgramSession::cacheFolder() const { return xdg.supportFolder() + "/Image Cache"; }

QStringList ProgramSession::cacheFiles() const {
  return QDir(cacheFolder()).entryList({"*.pict*"}, QDir::Files, QDir::Name);
}

QByteArray ProgramSession::picdata() const { return readFile(cacheFolder() + "/picdata.txt"); }

bool ProgramSession::waitForCacheFiles(int count, int timeoutMs) const {
  return VellicorProcess::waitFor([&] { return cacheFiles().size() >= count; }, timeoutMs);
}

QRect ProgramSession::waitForWindow(const QString& title, int timeoutMs) {
  QRect found;
  VellicorProcess::waitFor(
      [&] {
        found = input->windowGeometry(title);
        return !found.isNull();
      },
      timeoutMs);
  return found;
}

bool ProgramSession::waitForNoWindow(const QString& title, int timeoutMs) {
  return VellicorProcess::waitFor([&] { return input->windowGeometry(title).isNull(); }, timeoutMs);
}

void ProgramSession::type(const QString& text) {
  QProcess xdotool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", x.display());
  xdotool.setProcessEnvironment(env);
  xdotool.start("xdotool", {"type", "--delay", "15", text});
  xdotool.waitForFinished(20000);
}

bool ProgramSession::waitForFocus(const QString& title, int timeoutMs) {
  return VellicorProcess::waitFor([&] { return input->focusedWindowName() == title; }, timeoutMs);
}

bool ProgramSession::tapUntilLogged(const char* key, const QByteArray& line) {
  const int before = countLog(line);
  for (int attempt = 0; attempt < 5; ++attempt) {
    input->tap(key);
    if (waitForLog(line, before + 1, 2000)) return true;
  }
  return false;
}

QRect ProgramSession::tapUntilWindow(const char* key, const QString& title) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    input->tap(key);
    const QRect window = waitForWindow(title, 2000);
    if (!window.isNull()) return window;
  }
  return {};
}

bool ProgramSession::waitForOverlay(int timeoutMs) {
  if (waitForWindow(QStringLiteral("Untitled"), timeoutMs).isNull()) return false;
  return VellicorProcess::waitFor([&] { return input->keyboardGrabbedByOther(); }, timeoutMs);
}

bool ProgramSession::openTrayMenu() {
  if (!tray) return false;
  const QRect icon = tray->icon(QStringLiteral("vellicor"));
  if (icon.isNull()) return false;
  // The toolkit takes no new right click on the icon for a moment after its menu has closed, so
  // the click is made again until the menu shows; a loaded machine may take a while to show it,
  // and a click made again meanwhile would close it.
  for (int attempt = 0; attempt < 5; ++attempt) {
    input->click(icon.center().x(), icon.center().y(), 3);
    if (!VellicorProcess::waitFor([&] { return input->openMenus() > 0; }, 3000)) continue;
    // A menu is mapped before it takes the keyboard; a key typed in between goes elsewhere. What
    // showed may also be the icon's tool tip, which never takes it: then the click is made again.
    if (!VellicorProcess::waitFor([&] { return input->openMenus() > 0 && input->keyboardGrabbedByOther(); }, 10000))
      continue;
    // The menu opens under the pointer, and the item the pointer rests on turns current once the
    // toolkit gets to its motion, so the keys would walk from there. The pointer leaves for a
    // corner of the screen no window of ours covers; the server has that move before any key.
    QList<QRect> covered{icon};
    for (const XTestDriver::TopLevel& top : input->topLevelsOf(program->pid())) covered.append(top.rect);
    const QPoint corners[] = {{1, x.height() - 2}, {1, 1}, {x.width() - 2, x.height() - 2}, {x.width() - 2, 1}};
    for (const QPoint& corner : corners) {
      if (std::any_of(covered.cbegin(), covered.cend(), [&](const QRect& r) { return r.contains(corner); })) continue;
      input->moveTo(corner.x(), corner.y());
      break;
    }
    input->sync();
    return true;
  }
  return false;
}

bool ProgramSession::menuHoldsKeyboard() { return input->openMenus() > 0 && input->keyboardGrabbedByOther(); }

bool ProgramSession::typeIntoMenu(const QList<const char*>& keys) {
  for (const char* key : keys) {
    if (!menuHoldsKeyboard()) return false;
    input->tap(key);
  }
  return true;
}

::testing::AssertionResult ProgramSession::walkTrayMenu(const QList<const char*>& keys,
                                                       const std::function<bool()>& done) {
  QStringList walks;
  for (int walk = 0; walk < 4; ++walk) {
    if (!openTrayMenu())
      return ::testing::AssertionFailure() << "a right click on the icon opened no menu; before: "
                                           << walks.join("; ").toStdString();
    if (!typeIntoMenu(keys)) {
      // Closed under the keys: once it has gone from the screen, from the start.
      walks << QStringLiteral("closed under the keys");
      waitForTrayMenuClosed();
      continue;
    }
    // The last key may have gone into a menu the toolkit was closing: then nothing acts, and the
    // menu is gone all the same.
    if (VellicorProcess::waitFor(done, 5000)) return ::testing::AssertionSuccess();
    const bool leftOpen = input->openMenus() > 0;
    // Out of a menu still open by Escape, a level a press, typed only into the menu.
    for (int level = 0; level < 3 && menuHoldsKeyboard(); ++level) input->tap("Escape");
    walks << QStringLiteral("%1 without acting, windows: %2")
                 .arg(leftOpen ? QStringLiteral("left open") : QStringLiteral("closed"),
                      input->mappedWindowNames().join(QStringLiteral(", ")));
    if (!waitForTrayMenuClosed())
      return ::testing::AssertionFailure() << "the menu stays open: " << walks.join("; ").toStdString();
  }
  return ::testing::AssertionFailure() << "the command did not act: " << walks.join("; ").toStdString();
}

bool ProgramSession::waitForTrayMenuClosed(int timeoutMs) {
  return VellicorProcess::waitFor([&] { return input->openMenus() == 0; }, timeoutMs);
}

bool ProgramSession::settleRequests(int timeoutMs) {
  // The lock's lines: pid, program, host, socket.
  const QList<QByteArray> lock = readFile(xdg.supportFolder() + "/.vellicor.lock").split('\n');
  if (lock.size() < 4 || lock.at(3).isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(QFile::decodeName(lock.at(3)));
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write("settle\n");
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  // The program reads the connections in the order they came, and closes this one once read.
  return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(timeoutMs);
}

QImage ProgramSession::clipboardPicture() const {
  QProcess xclip;
  xclip.setProcessEnvironment(xdg.environment(x.display()));
  xclip.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
  xclip.waitForFinished(5000);
  return QImage::fromData(xclip.readAllStandardOutput(), "PNG");
}

void ProgramSession::startOnDesktop(const QList<QPair<QByteArray, QByteArray>>& prefs, bool withTray) {
  setPrefs(prefs);
  ASSERT_TRUE(startWindowManager()) << windowManager->errors().constData();
  if (withTray) {
    ASSERT_TRUE(startTray());
  }
  ASSERT_TRUE(start()) << program->stderrText().constData();
  if (withTray) {
    ASSERT_FALSE(tray->waitForIcon(QStringLiteral("vellicor")).isNull()) << "no tray icon docked";
  }
  input->moveTo(5, 5);
}

QRect ProgramSession::openToolsWindow(const char* key) {
  const QString title = QStringLiteral("Vellicor Tools");
  const int activated = countLog(" -- Capture Window Activated");
  if (tapUntilWindow(key, title).isNull()) return {};
  if (!waitForLog(" -- Capture Window Activated", activated + 1)) return {};
  return input->windowGeometry(title);
}
