#include "platform/desktop/Descriptor.h"
#include "support/HangGuard.h"

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

// Whole writes and reads on a pipe whose other end a signal keeps interrupting: a call a signal
// ends early (EINTR, as a handler installed without SA_RESTART leaves it) is made again, and every
// byte arrives once and in order.
namespace {
std::atomic<int> handled{0};
void countSignal(int) { ++handled; }

// A handler for SIGUSR2 that only counts, installed without SA_RESTART, so that a blocked call
// it interrupts returns with EINTR; the old one is put back at the end.
class InterruptingSignal {
public:
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = countSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGUSR2, &action, &old_);
  }
  ~InterruptingSignal() { ::sigaction(SIGUSR2, &old_, nullptr); }

private:
  struct sigaction old_ {};
};

// The scheduler's state of a thread of this process: 'S' while it sleeps in a call that waits.
char threadState(pid_t thread) {
  const QByteArray stat = [&] {
    QFile f(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  // "tid (name) S ...": the name may hold blanks and parentheses, the last ')' ends it.
  const qsizetype end = stat.lastIndexOf(')');
  return end >= 0 && end + 2 < stat.size() ? stat[end + 2] : '?';
}

// Waits until the thread sleeps in its call, or done; false when done (or after the limit).
bool waitUntilAsleep(pid_t thread, const std::atomic<bool>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done && std::chrono::steady_clock::now() < limit) {
    if (threadState(thread) == 'S') return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

// Sends the signal to the thread and waits until its handler has run there.
bool interrupt(std::thread& thread) {
  const int before = handled;
  if (::pthread_kill(thread.native_handle(), SIGUSR2) != 0) return false;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (handled == before && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  return handled != before;
}

// Every byte differs from its neighbours, so a lost or repeated piece shows.
QByteArray pattern(qsizetype size) {
  QByteArray bytes(size, '\0');
  for (qsizetype i = 0; i < size; ++i) bytes[i] = char((i * 13 + i / 4093) & 0xff);
  return bytes;
}

class DescriptorInterrupted : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    handled = 0;
  }
  void TearDown() override {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }

  int fds[2] = {-1, -1};
  InterruptingSignal signal;
};
}  // namespace

// The writer fills the pipe and sleeps in its write. Each time, it is interrupted twice before
// the reader takes a piece: the first interruption may end a write that had put bytes in the pipe
// (which returns their count), the second always ends one that put none in (EINTR).
TEST_F(DescriptorInterrupted, WriteAllGoesOnAfterASignal) {
  HangGuard guard("a whole write that signals interrupt", std::chrono::seconds(30));
  const QByteArray bytes = pattern(4 * 1024 * 1024 + 3);
  std::atomic<pid_t> writerId{0};
  std::atomic<bool> done{false};
  int result = -1;
  std::thread writer([&] {
    writerId = ::gettid();
    result = Descriptor::WriteAll(fds[1], bytes.constData(), size_t(bytes.size()));
    done = true;
  });
  while (writerId == 0) std::this_thread::yield();
  // The reader never waits: a pipe found empty once the writer is done would hold it for good.
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);

  QByteArray got;
  int blockedInterruptions = 0;
  std::vector<char> piece(64 * 1024);
  while (!done) {
    for (int i = 0; i < 2 && waitUntilAsleep(writerId, done); ++i) {
      ASSERT_TRUE(interrupt(writer));
      ++blockedInterruptions;
    }
    const ssize_t n = ::read(fds[0], piece.data(), piece.size());
    if (n < 0) {
      ASSERT_EQ(errno, EAGAIN) << std::strerror(errno);
      continue;
    }
    got.append(piece.data(), qsizetype(n));
  }
  writer.join();
  ::close(fds[1]);
  fds[1] = -1;
  for (ssize_t n; (n = ::read(fds[0], piece.data(), piece.size())) > 0;) got.append(piece.data(), qsizetype(n));

  EXPECT_EQ(result, 0) << std::strerror(result);
  EXPECT_EQ(got.size(), bytes.size());
  EXPECT_TRUE(got == bytes) << "the bytes read differ from those written";
  // Not vacuous: the writer slept in its write and was woken by the signal, twice in a row.
  EXPECT_GE(blockedInterruptions, 2);
  EXPECT_EQ(handled.load(), blockedInterruptions);
}

// The reader waits on an empty pipe, so each interruption ends a read that took nothing (EINTR);
// then the writer puts in the next piece.
TEST_F(DescriptorInterrupted, ReadUpToGoesOnAfterASignal) {
  HangGuard guard("a whole read that signals interrupt", std::chrono::seconds(30));
  const QByteArray bytes = pattern(512 * 1024 + 5);
  std::atomic<pid_t> readerId{0};
  std::atomic<bool> done{false};
  QByteArray got(bytes.size() + 100, '\0');
  size_t gotSize = 0;
  int result = -1;
  std::thread reader([&] {
    readerId = ::gettid();
    result = Descriptor::ReadUpTo(fds[0], got.data(), size_t(bytes.size()), &gotSize);
    done = true;
  });
  while (readerId == 0) std::this_thread::yield();

  int blockedInterruptions = 0;
  constexpr qsizetype kPiece = 16 * 1024;
  for (qsizetype sent = 0; sent < bytes.size() && !done; sent += kPiece) {
    if (waitUntilAsleep(readerId, done)) {
      ASSERT_TRUE(interrupt(reader));
      ++blockedInterruptions;
    }
    const qsizetype size = qMin(kPiece, bytes.size() - sent);
    ASSERT_EQ(::write(fds[1], bytes.constData() + sent, size_t(size)), ssize_t(size)) << std::strerror(errno);
  }
  reader.join();

  EXPECT_EQ(result, 0) << std::strerror(result);
  EXPECT_EQ(gotSize, size_t(bytes.size()));
  EXPECT_TRUE(got.left(bytes.size()) == bytes) << "the bytes read differ from those written";
  EXPECT_GE(blockedInterruptions, 1);
  EXPECT_EQ(handled.load(), blockedInterruptions);
}
