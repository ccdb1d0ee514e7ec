#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Bounds a step that must not block (a read of a FIFO, say): when the guarded scope has not been
// left after the limit, the test program stops at once with the message, instead of running into
// the suite's timeout minutes later. A blocked call cannot be undone, so there is nothing else to do.
class HangGuard {
public:
  explicit HangGuard(std::string what, std::chrono::milliseconds limit = std::chrono::seconds(5))
      : what_(std::move(what)), limit_(limit), watch_([this] { watch(); }) {}
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      done_ = true;
    }
    wake_.notify_all();
    watch_.join();
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

private:
  void watch() {
    std::unique_lock<std::mutex> hold(lock_);
    if (wake_.wait_for(hold, limit_, [this] { return done_; })) return;
    std::fprintf(stderr, "\nFAILED: blocked for %lld ms: %s\n", static_cast<long long>(limit_.count()), what_.c_str());
    std::fflush(stderr);
    std::_Exit(3);
  }

  std::string what_;
  std::chrono::milliseconds limit_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread watch_;
};
