#include "platform/desktop/NewFile.h"
#include "support/FileSizeLimit.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Files that may only be created: whatever stands at the name, a link above all, stops the write.
namespace {
struct AtName {
  const char* name;
  // Puts it at path; target is where a link points.
  void (*plant)(const QString& path, const QString& target);
};
void PrintTo(const AtName& a, std::ostream* out) { *out << a.name; }

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeOld(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("old");
}

const AtName kTaken[] = {
    {"File", [](const QString& path, const QString&) { writeOld(path); }},
    {"Folder", [](const QString& path, const QString&) { ASSERT_TRUE(QDir().mkpath(path)); }},
    {"DanglingLink", [](const QString& path, const QString& target) { ASSERT_TRUE(QFile::link(target, path)); }},
    {"LinkToAFile",
     [](const QString& path, const QString& target) {
       writeOld(target);
       ASSERT_TRUE(QFile::link(target, path));
     }},
};

class TakenNames : public ::testing::TestWithParam<AtName> {};

TEST_P(TakenNames, AreNeitherWrittenNorWrittenThrough) {
  QTemporaryDir dir;
  const QString path = dir.filePath("picture.png");
  const QString target = dir.filePath("target.png");
  GetParam().plant(path, target);
  const bool targetWas = QFileInfo::exists(target);
  EXPECT_TRUE(NewFile::Taken(path));
  QString why;
  EXPECT_FALSE(NewFile::Write(path, "new", &why));
  EXPECT_FALSE(why.isEmpty());
  // What was there stays as it was.
  EXPECT_EQ(QFileInfo::exists(target), targetWas);
  if (targetWas) {
    EXPECT_EQ(contents(target), QByteArray("old"));
  }
  if (QFileInfo(path).isFile()) {
    EXPECT_EQ(contents(path), QByteArray("old"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TakenNames, ::testing::ValuesIn(kTaken),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NewFile, AFreeNameIsCreatedWithTheBytes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("picture.png");
  EXPECT_FALSE(NewFile::Taken(path));
  ASSERT_TRUE(NewFile::Write(path, "new"));
  EXPECT_EQ(contents(path), QByteArray("new"));
  // Into a folder that is not there: nothing is made.
  QString why;
  EXPECT_FALSE(NewFile::Write(dir.filePath("missing/picture.png"), "new", &why));
  EXPECT_FALSE(why.isEmpty());
}

// A disk that fills up while the file is written: a failure with its reason, and no cut-off file
// under the name. A small file fails only when it is flushed, a large one already while written.
TEST(NewFile, ADiskThatFillsUpLeavesNoFile) {
  for (const qsizetype bytes : {qsizetype(4000), qsizetype(100000)}) {
    SCOPED_TRACE(bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.png");
    QString why;
    bool written = true;
    {
      FileSizeLimit full(1000);
      written = NewFile::Write(path, QByteArray(bytes, 'p'), &why);
    }
    EXPECT_FALSE(written);
    // The system's own reason, not a guess made after the fact.
    EXPECT_EQ(why, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
  }
}
}  // namespace
