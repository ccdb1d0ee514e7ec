#pragma once
#include <QString>

// A private Xvfb for one test, so tests that press keys or grab the screen never meet.
class XvfbServer {
public:
  explicit XvfbServer(int width = 1280, int height = 1024);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool ok() const { return pid_ > 0 && !display_.isEmpty(); }
  // ":N", for DISPLAY.
  QString display() const { return display_; }
  // The server's process, e.g. to read the CPU time it spends; -1 when it did not start.
  long pid() const { return pid_; }
  int width() const { return width_; }
  int height() const { return height_; }

private:
  long pid_ = -1;
  int width_ = 0;
  int height_ = 0;
  QString display_;
};
