#include "support/XvfbServer.h"

#include <QByteArray>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

XvfbServer::XvfbServer(int width, int height) : width_(width), height_(height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const QByteArray screen = QByteArray::number(width) + "x" + QByteArray::number(height) + "x24";
  const QByteArray fd = QByteArray::number(fds[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 1);
    dup2(devnull, 2);
    // "-r": no key repeat, so a tap stays one key press however long a loaded machine stretches its hold.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", screen.constData(), "-nolisten",
           "tcp", "-noreset", "-r", "+extension", "MIT-SHM", "+extension", "XInputExtension", "+extension", "XTEST",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return;
  }
  pid_ = pid;
  // Xvfb writes its display number once it accepts connections.
  QByteArray number;
  pollfd p{fds[0], POLLIN, 0};
  while (poll(&p, 1, 10000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (!number.isEmpty()) display_ = ":" + QString::fromLatin1(number);
}

XvfbServer::~XvfbServer() {
  if (pid_ > 0) {
    kill(pid_t(pid_), SIGTERM);
    waitpid(pid_t(pid_), nullptr, 0);
  }
}
