#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/CommonUtility.h"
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
