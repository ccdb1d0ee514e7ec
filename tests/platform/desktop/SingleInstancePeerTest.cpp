#include "platform/desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>

#include <cctype>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// What a later launch trusts as the running instance's socket: a socket of this user's, named by an
// absolute path, in a folder of this user's that no one else may write. A listener at any other
// place the lock may name is a stranger's, and gets no request.
namespace {
// A uid no test user has.
constexpr uid_t kOtherUid = 65534;

QByteArray thisHost() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return QByteArray(name);
}

QByteArray path(const QString& name) { return QFile::encodeName(name); }

// A folder in base with this mode (chmod, so the umask does not change it).
QString folder(const QString& base, const char* name, mode_t mode) {
  const QString made = base + "/" + name;
  EXPECT_TRUE(QDir().mkpath(made));
  EXPECT_EQ(::chmod(path(made).constData(), mode), 0);
  return made;
}

// A listener standing where the lock says the running instance is; it counts who comes.
class Listener {
public:
  explicit Listener(const QString& socket) {
    EXPECT_TRUE(server_.listen(socket)) << server_.errorString().toStdString();
    QObject::connect(&server_, &QLocalServer::newConnection, [this] {
      while (server_.nextPendingConnection()) ++connections;
    });
  }
  int connections = 0;

private:
  QLocalServer server_;
};

struct PeerCase {
  const char* what;
  bool needsRoot;  // the planted thing needs another owner
  bool trusted;
  // Sets the stage in the private base folder: makes the listener and returns the path the lock
  // names for the running instance's socket.
  std::function<QString(const QString& base, std::unique_ptr<Listener>& listener)> stage;
};

void PrintTo(const PeerCase& c, std::ostream* out) { *out << c.what; }

// A listener in a folder made with this mode, owned by owner (0 keeps ours).
PeerCase inFolder(const char* what, bool trusted, mode_t mode, uid_t owner = 0) {
  return {what, owner != 0, trusted, [mode, owner](const QString& base, std::unique_ptr<Listener>& listener) {
            const QString dir = folder(base, "peer", 0700);
            listener = std::make_unique<Listener>(dir + "/v.sock");
            EXPECT_EQ(::chmod(path(dir).constData(), mode), 0);
            if (owner) {
              EXPECT_EQ(::chown(path(dir).constData(), owner, owner), 0);
            }
            return dir + "/v.sock";
          }};
}

const PeerCase kPeerCases[] = {
    // The control: the running instance's own socket is reached.
    inFolder("this user's socket in this user's private folder", true, 0700),
    {"a socket of another user's", true, false,
     [](const QString& base, std::unique_ptr<Listener>& listener) {
       const QString socket = folder(base, "peer", 0700) + "/v.sock";
       listener = std::make_unique<Listener>(socket);
       EXPECT_EQ(::lchown(path(socket).constData(), kOtherUid, kOtherUid), 0);
       return socket;
     }},
    inFolder("a folder others may write", false, 0777),
    inFolder("a folder the group may write", false, 0770),
    inFolder("a shared folder with the sticky bit", false, 01777),
    inFolder("a folder of another user's", false, 0700, kOtherUid),
    {"a folder reached through a link", false, false,
     [](const QString& base, std::unique_ptr<Listener>& listener) {
       const QString dir = folder(base, "peer", 0700);
       listener = std::make_unique<Listener>(dir + "/v.sock");
       EXPECT_TRUE(QFile::link(dir, base + "/linked"));
       return base + "/linked/v.sock";
     }},
    {"a link to a socket", false, false,
     [](const QString& base, std::unique_ptr<Listener>& listener) {
       const QString dir = folder(base, "peer", 0700);
       listener = std::make_unique<Listener>(folder(base, "elsewhere", 0777) + "/v.sock");
       EXPECT_TRUE(QFile::link(base + "/elsewhere/v.sock", dir + "/v.sock"));
       return dir + "/v.sock";
     }},
    {"a relative name", false, false,
     [](const QString& base, std::unique_ptr<Listener>& listener) {
       // Both the working folder and the temporary folder, where a local socket's bare name is
       // looked for, hold a listener by that name.
       const QString dir = folder(base, "peer", 0700);
       listener = std::make_unique<Listener>(dir + "/v.sock");
       EXPECT_TRUE(QDir::setCurrent(dir));
       qputenv("TMPDIR", path(dir));
       return QStringLiteral("v.sock");
     }},
};

class SingleInstancePeer : public ::testing::TestWithParam<PeerCase> {
protected:
  void SetUp() override {
    working_ = QDir::currentPath();
    savedTmp_ = qgetenv("TMPDIR");
    ASSERT_TRUE(base.isValid());
    ASSERT_TRUE(support.isValid());
    ::chmod(path(base.path()).constData(), 0700);
  }
  void TearDown() override {
    QDir::setCurrent(working_);
    if (savedTmp_.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", savedTmp_);
  }

  QTemporaryDir base;
  QTemporaryDir support;

private:
  QString working_;
  QByteArray savedTmp_;
};
}  // namespace

TEST_P(SingleInstancePeer, OnlyTheRunningInstancesOwnSocketIsSentTheRequest) {
  const PeerCase c = GetParam();
  if (c.needsRoot && ::geteuid() != 0)
    GTEST_SKIP() << "needs root to give the planted folder or socket another owner";
  std::unique_ptr<Listener> listener;
  const QString socket = c.stage(base.path(), listener);
  ASSERT_TRUE(listener);
  // The lock as a running instance on this host holds it, naming that socket.
  const QString lock = support.filePath(SingleInstance::kLockName);
  const int fd = ::open(path(lock).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const QByteArray record = "4321\nVellicor\n" + thisHost() + "\n" + path(socket) + "\n";
  ASSERT_EQ(::write(fd, record.constData(), size_t(record.size())), record.size());
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

  SingleInstance later(support.path());
  const SingleInstance::Outcome outcome = later.Claim();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  if (c.trusted) {
    EXPECT_EQ(outcome, SingleInstance::Outcome::HandedOver);
    EXPECT_EQ(listener->connections, 1);
  } else {
    EXPECT_EQ(outcome, SingleInstance::Outcome::Unreachable);
    EXPECT_EQ(listener->connections, 0);
    EXPECT_TRUE(later.Refusal().contains("4321")) << later.Refusal().toStdString();
  }
  ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Peers, SingleInstancePeer, ::testing::ValuesIn(kPeerCases), [](const auto& info) {
  // The case's words run together, each begun with a capital.
  std::string name;
  bool wordStart = true;
  for (const char* p = info.param.what; *p; ++p) {
    if (!std::isalnum(static_cast<unsigned char>(*p))) {
      wordStart = *p == ' ';
      continue;
    }
    name += wordStart ? char(std::toupper(static_cast<unsigned char>(*p))) : *p;
    wordStart = false;
  }
  return name;
});
