#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <vector>

#include "common/CommonUtility.h"
#include "common/FileStore.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"

namespace {
const CommonUtility util;

TEST(FileStore, SaveCreatesFolderChain) {
  TempHome home;
  const QString path = home.file("a/b/c/file.txt");
  EXPECT_TRUE(util.saveFile(path, QString("data")));
  EXPECT_EQ(util.getFileAsStr(path), QString("data"));
}

TEST(FileStore, NothingWrittenForEmptyDataOrBlankPath) {
  TempHome home;
  EXPECT_FALSE(util.saveFile(home.file("x/empty.txt"), QString("")));
  EXPECT_FALSE(QFileInfo::exists(home.file("x")));
  EXPECT_FALSE(util.saveFile("   \t ", QString("data")));
  EXPECT_FALSE(util.saveFile(home.file("n.bin"), std::optional<QByteArray>()));
}

TEST(FileStore, SaveReplacesWholeFileOrKeepsOld) {
  TempHome home;
  const QString path = home.file("f.txt");
  ASSERT_TRUE(util.saveFile(path, QString("old content")));
  EXPECT_TRUE(util.saveFile(path, QString("new")));
  EXPECT_EQ(util.getFileAsStr(path), QString("new"));
  QDir().mkpath(home.file("dir.txt"));
  EXPECT_FALSE(util.saveFile(home.file("dir.txt"), QString("x")));  // a folder stays a folder
  EXPECT_TRUE(QFileInfo(home.file("dir.txt")).isDir());
}

// A full disk (EFBIG from a file-size limit) or a folder the user may not write: the save
// reports failure, the old file stays byte for byte and no temporary file is left behind.
TEST(FileStore, FailedWriteKeepsOldFile) {
  struct Case {
    const char *name;
    qsizetype size;
    std::function<void(const QString &folder)> fault;
  };
  const std::vector<Case> cases = {
      {"short write caught at the final flush", 100,
       [](const QString &) { ChildProcess::limitFileSize(64); }},
      {"large write failing on its way", 1 << 20,
       [](const QString &) { ChildProcess::limitFileSize(64 * 1024); }},
      {"read-only folder", 100,
       [](const QString &folder) {
         QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         ChildProcess::dropCapabilities();
       }},
  };
  for (const Case &c : cases) {
    TempHome home;
    const QString folder = home.file("out");
    const QString path = folder + "/cert.pfx";
    ASSERT_TRUE(util.saveFile(path, QString("old content")));
    const int saved = ChildProcess::run([&] {
      c.fault(folder);
      return util.saveFile(path, std::optional<QByteArray>(QByteArray(c.size, 'n'))) ? 1 : 0;
    });
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(saved, 0) << c.name;
    EXPECT_EQ(util.getFileAsStr(path), QString("old content")) << c.name;
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"cert.pfx"})
        << c.name;
  }
}

TEST(FileStore, BareFileNameSavesInCurrentFolder) {
  TempHome home;
  const QString before = QDir::currentPath();
  QDir::setCurrent(home.path());
  const bool saved = util.saveFile("name.p12", QString("data"));
  QDir::setCurrent(before);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(QFileInfo(home.file("name.p12")).isFile());
}

TEST(FileStore, BoundedReadRefusesLargerInput) {
  TempHome home;
  ASSERT_TRUE(util.saveFile(home.file("small"), QString("12345")));
  EXPECT_EQ(FileStore::read(home.file("small"), 5), QByteArray("12345"));
  EXPECT_FALSE(FileStore::read(home.file("small"), 4));
  EXPECT_FALSE(FileStore::read("/dev/zero", 1 << 20));  // endless input, read only 1 MiB + 1
  EXPECT_FALSE(FileStore::read(home.path(), 1 << 20));
}

TEST(FileStore, PrivateFolderIsOwnerOnly) {
  TempHome home;
  const QString folder = util.getPrivateKeyFolder();
  EXPECT_EQ(folder, home.path() + "/.zelp");
  EXPECT_FALSE(QFileInfo::exists(folder));  // asking never creates it
  ASSERT_TRUE(util.saveFile(folder + "/20260101000000000.p8", QString("key")));
  EXPECT_EQ(QFileInfo(folder).permissions() & 0x0777, QFileDevice::Permissions(0x0700));
  EXPECT_EQ(QFile::permissions(folder + "/20260101000000000.p8") & 0x0777,
            QFileDevice::Permissions(0x0600));
}

TEST(FileStore, ReadsAbsentForMissingFolderOrBadUtf8) {
  TempHome home;
  EXPECT_FALSE(util.getFile(home.file("none")));
  EXPECT_FALSE(util.getFile(home.path()));
  ASSERT_TRUE(util.saveFile(home.file("bad"), std::optional<QByteArray>("\xff\xfe")));
  EXPECT_FALSE(util.getFileAsStr(home.file("bad")));
}

TEST(FileStore, RemoveByPatternSkipsFoldersAndNonMatches) {
  TempHome home;
  const QString dir = home.file("pages");
  const QString page = dir + "/ZELPDepCert.20261215101010123.html";
  util.saveFile(page, QString("p"));
  util.saveFile(dir + "/ZELPDepCert.html", QString("p"));
  QDir().mkpath(dir + "/ZELPDepCert.123.html");
  util.removeFile(dir, "^ZELPDepCert\\.[0-9]+\\.html$");
  EXPECT_FALSE(QFileInfo::exists(page));
  EXPECT_TRUE(QFileInfo::exists(dir + "/ZELPDepCert.html"));
  EXPECT_TRUE(QFileInfo(dir + "/ZELPDepCert.123.html").isDir());
  util.removeFile(home.file("missing"), ".*");  // no error
}
}  // namespace
