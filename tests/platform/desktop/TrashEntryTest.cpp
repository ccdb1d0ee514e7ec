#include "platform/desktop/Trash.h"
#include "support/TempXdg.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <unistd.h>

namespace {
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct BrokenTrash {
  const char* name;
  // Spoils the Trash under data (the XDG data folder) so that the move itself fails.
  void (*spoil)(const QString& data);
};
void PrintTo(const BrokenTrash& c, std::ostream* out) { *out << c.name; }

class FailedMove : public ::testing::TestWithParam<BrokenTrash> {};

// The move fails after the info entry was written: the file stays, and no entry is left that
// names a file the Trash does not hold.
TEST_P(FailedMove, KeepsTheFileAndLeavesNoInfoEntry) {
  TempXdg xdg;
  xdg.applyToThisProcess();
  const QString source = xdg.root() + "/shot.png";
  ASSERT_TRUE(writeFile(source, "picture"));
  QDir().mkpath(xdg.data() + "/Trash");
  GetParam().spoil(xdg.data());
  EXPECT_FALSE(Trash::MoveToTrash(source, "shot.png"));
  EXPECT_EQ(readAll(source), "picture");
  EXPECT_EQ(entries(xdg.data() + "/Trash/info"), QStringList());
  EXPECT_FALSE(Trash::Contains("shot.png"));
  // The name stays free: once the Trash is mended the same file goes there under it.
  QFile::remove(xdg.trashFiles());
  QDir(xdg.trashFiles()).removeRecursively();
  ASSERT_TRUE(Trash::MoveToTrash(source));
  EXPECT_EQ(readAll(xdg.trashFiles() + "/shot.png"), "picture");
  EXPECT_EQ(entries(xdg.data() + "/Trash/info"), QStringList{"shot.png.trashinfo"});
}

INSTANTIATE_TEST_SUITE_P(
    Trash, FailedMove,
    ::testing::Values(BrokenTrash{"FilesFolderIsAFile",
                                  [](const QString& data) { writeFile(data + "/Trash/files", "not a folder"); }},
                      BrokenTrash{"FilesFolderIsALinkToNowhere",
                                  [](const QString& data) {
                                    QFile::link(data + "/nowhere", data + "/Trash/files");
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// The deletion date is the local time without a zone, as file managers read it; run where the
// offset is not a whole hour, and compared with the time the date command tells there.
TEST(TrashEntry, TheDeletionDateIsLocalTime) {
  const QByteArray oldZone = qgetenv("TZ");
  const bool hadZone = qEnvironmentVariableIsSet("TZ");
  qputenv("TZ", "America/St_Johns");
  tzset();
  TempXdg xdg;
  xdg.applyToThisProcess();
  const QString source = xdg.root() + "/crash.log";
  ASSERT_TRUE(writeFile(source, "log"));
  const bool moved = Trash::MoveToTrash(source, "crash.log");
  QProcess date;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TZ", "America/St_Johns");
  date.setProcessEnvironment(env);
  date.start("date", {"+%Y-%m-%dT%H:%M:%S"});
  const bool dated = date.waitForFinished(5000);
  if (hadZone) qputenv("TZ", oldZone);
  else qunsetenv("TZ");
  tzset();
  ASSERT_TRUE(moved);
  ASSERT_TRUE(dated);
  const QString info = QString::fromLatin1(readAll(xdg.data() + "/Trash/info/crash.log.trashinfo"));
  const QRegularExpressionMatch written = QRegularExpression("\nDeletionDate=([^\n]*)\n").match(info);
  ASSERT_TRUE(written.hasMatch()) << info.toStdString();
  // Both read as times without a zone, so only their wall-clock values are compared.
  const QDateTime there = QDateTime::fromString(QString::fromLatin1(date.readAllStandardOutput().trimmed()), Qt::ISODate);
  const QDateTime entry = QDateTime::fromString(written.captured(1), Qt::ISODate);
  ASSERT_TRUE(there.isValid());
  ASSERT_TRUE(entry.isValid()) << info.toStdString();
  EXPECT_LE(qAbs(entry.secsTo(there)), 5) << written.captured(1).toStdString() << " against " << there.toString(Qt::ISODate).toStdString();
}
}  // namespace
