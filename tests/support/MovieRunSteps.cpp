#include "support/MovieRunSteps.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>

namespace MovieRunSteps {
namespace {
// ffprobe's answer about the movie's first video stream, one field a comma.
QString probeVideo(const QString& path, const QStringList& options) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"), QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                                 QStringLiteral("-select_streams"), QStringLiteral("v:0")} +
                                         options +
                                         QStringList{QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
  p.waitForFinished(30000);
  return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

std::string lastLogLines(const ProgramSession& s) {
  const QList<QByteArray> lines = s.logLines();
  return lines.mid(std::max<qsizetype>(0, lines.size() - 12)).join("\n").toStdString();
}
}  // namespace

QPoint inContent(const QRect& window, int contentHeight, QPoint p) {
  return QPoint(window.left() + p.x(), window.bottom() + 1 - contentHeight + p.y());
}

void click(ProgramSession& s, const QRect& window, int contentHeight, QPoint p) {
  const QPoint at = inContent(window, contentHeight, p);
  s.input->click(at.x(), at.y());
}

void typePath(XTestDriver& input, const QString& text) {
  for (QChar c : text) {
    const char* sym = c == '/' ? "slash" : c == '-' ? "minus" : c == '.' ? "period" : nullptr;
    const QByteArray plain(1, char(c.toLatin1()));
    input.tap(sym ? sym : plain.constData(), 5);
  }
}

QRect openMovieSetup(ProgramSession& s, ToolsWindow tools) {
  const QRect toolsWindow = s.openToolsWindow();
  if (toolsWindow.isNull()) return {};
  // The tools window's movie area.
  s.input->click(toolsWindow.left() + 340 + 70, toolsWindow.top() + 14 + 57);
  const QRect setup = s.waitForWindow(QStringLiteral("Movie Capture"));
  if (setup.isNull()) return {};
  if (tools == ToolsWindow::AwaitGone && !s.waitForNoWindow(QStringLiteral("Vellicor Tools"))) return {};
  if (!s.waitForFocus(QStringLiteral("Movie Capture"))) return {};
  // Where the window manager first put it: it does not move once framed.
  return s.input->windowGeometry(QStringLiteral("Movie Capture"));
}

void pressStartOnDisk(ProgramSession& s, const QRect& setup) {
  click(s, setup, kSetupHeight, kHarddrive);
  // A moment for the mode to be taken before Start reads it.
  QThread::msleep(100);
  click(s, setup, kSetupHeight, kStart);
}

::testing::AssertionResult startRecording(ProgramSession& s, FrameStore store, ToolsWindow tools) {
  if (!s.start()) return ::testing::AssertionFailure() << s.program->stderrText().constData();
  s.input->moveTo(5, 5);
  const QRect setup = openMovieSetup(s, tools);
  if (setup.isNull()) return ::testing::AssertionFailure() << "no movie set-up window";
  if (store == FrameStore::OnDisk)
    pressStartOnDisk(s, setup);
  else
    click(s, setup, kSetupHeight, kStart);
  if (!s.waitForLog(" -- FrameSeries.Constructor()"))
    return ::testing::AssertionFailure() << "the recording did not start";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult typeSavePath(ProgramSession& s, const QString& path) {
  if (s.waitForWindow(QStringLiteral("Save As")).isNull())
    return ::testing::AssertionFailure() << "no save dialog: " << s.input->mappedWindowNames().join(", ").toStdString();
  // Typed only once the dialog holds the keyboard: a busy program maps it before it takes it.
  if (!s.waitForFocus(QStringLiteral("Save As"), 10000))
    return ::testing::AssertionFailure() << "the save dialog did not take the keyboard; it went to "
                                         << s.input->focusedWindowName().toStdString();
  s.input->keyDown("Control_L");
  s.input->tap("a");
  s.input->keyUp("Control_L");
  typePath(*s.input, path);
  s.input->tap("Return");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult answerSaveDialog(ProgramSession& s, const QString& path, SaveEnd end) {
  const ::testing::AssertionResult typed = typeSavePath(s, path);
  if (!typed) return typed;
  // The dialog's name completer lists what an earlier prefix of the path matched (the temporary
  // folder holds many); on a loaded machine its list may still be up when Return comes, and then
  // Return only closes the list, as it would for a user, who presses Return again.
  if (!s.waitForNoWindow(QStringLiteral("Save As"), 3000)) s.input->tap("Return");
  if (!s.waitForNoWindow(QStringLiteral("Save As")))
    return ::testing::AssertionFailure() << "the save dialog stayed open after Return; the log ends:\n"
                                         << lastLogLines(s);
  if (end == SaveEnd::DialogClosed) return ::testing::AssertionSuccess();
  // The movie is written from its frames after the dialog closes, slowly on a loaded machine.
  const bool logged =
      end != SaveEnd::WritingLoggedAndFileWritten || s.waitForLog("~recMovie::ProcessFrames()", 1, 60000);
  if (!logged || !VellicorProcess::waitFor([&] { return QFileInfo::exists(path); }, 60000))
    return ::testing::AssertionFailure() << "not saved: " << path.toStdString() << "; in its folder: "
                                         << QDir(QFileInfo(path).path()).entryList(QDir::Files).join(", ").toStdString()
                                         << "; the log ends:\n" << lastLogLines(s);
  return ::testing::AssertionSuccess();
}

QString videoStream(const QString& path) {
  return probeVideo(path, {QStringLiteral("-show_entries"), QStringLiteral("stream=codec_type,width,height")});
}

int videoPackets(const QString& path) {
  bool ok = false;
  const int packets = probeVideo(path, {QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                                        QStringLiteral("stream=nb_read_packets")})
                          .toInt(&ok);
  return ok ? packets : -1;
}
}  // namespace MovieRunSteps
