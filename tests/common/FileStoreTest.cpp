/*
 * Exercises saving, reading and removing files, both through CommonUtility and directly through
 * FileStore, BoundedFile and OutputPath. Each test works in its own TempHome, while the utility
 * object and its services are shared by the whole file. Faults that would disturb the test
 * process, such as a file-size limit or dropped capabilities, are set inside ChildProcess::run,
 * and the parent then inspects what is left on disk. The checks cover the reported result as well
 * as the state of the folder afterwards.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <functional>
#include <vector>

#include "common/BoundedFile.h"
#include "common/CommonUtility.h"
#include "common/CoreServices.h"
#include "common/FileStore.h"
#include "common/OutputPath.h"
#include "support/ChildProcess.h"
#include "support/TempHome.h"

namespace {
CoreServices services;
const CommonUtility util(services);

TEST(FileStore, SaveCreatesFolderChain) {
  TempHome home;
  const QString path = home.file("a/b/c/file.txt");
  EXPECT_TRUE(util.saveFile(path, QString("data")));
  EXPECT_EQ(util.getFileAsStr(path), QString("data"));
}

TEST(FileStore, NothingWrittenForEmptyDataOrBlankPath) {
  TempHome home;
  EXPECT_FALSE(util.saveFile(home.file("x/empty.txt"), QString("")));
  // The refusal has to come before the folder chain is made, so even the parent folder must be
  // missing.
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
  // One fault and the amount of data written under it. The fault receives the output folder and is
  // applied just before the save.
  struct Case {
    const char *name;
    qsizetype size;
    std::function<void(const QString &folder)> fault;
  };
  // The sizes are chosen against the limits: 100 bytes against 64 is small enough to sit in a
  // buffer until the flush, while 1 MiB against 64 KiB already fails during writing.
  const std::vector<Case> cases = {
      {"short write caught at the final flush", 100,
       [](const QString &) { ChildProcess::limitFileSize(64); }},
      {"large write failing on its way", 1 << 20,
       [](const QString &) { ChildProcess::limitFileSize(64 * 1024); }},
      {"read-only folder", 100,
       [](const QString &folder) {
         QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         // A process with root's capabilities may write into a read-only folder regardless of its
         // mode, so without this step the case would not fail when the tests run as root.
         ChildProcess::dropCapabilities();
       }},
  };
  for (const Case &c : cases) {
    TempHome home;
    const QString folder = home.file("out");
    const QString path = folder + "/cert.pfx";
    ASSERT_TRUE(util.saveFile(path, QString("old content")));
    // The limit and the dropped capabilities stay in the child, so the next case can still create
    // its folder and its old file. The child reports 1 for a save that succeeded and 0 for one
    // that failed.
    const int saved = ChildProcess::run([&] {
      c.fault(folder);
      return util.saveFile(path, std::optional<QByteArray>(QByteArray(c.size, 'n'))) ? 1 : 0;
    });
    // Creating or deleting entries needs write permission on the folder, so it is given back
    // before the temporary home is cleared.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(saved, 0) << c.name;
    EXPECT_EQ(util.getFileAsStr(path), QString("old content")) << c.name;
    // The listing includes hidden files, so a left-over temporary file whose name begins with a
    // dot would show up too.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"cert.pfx"})
        << c.name;
  }
}

TEST(FileStore, FileSizeLimitAndLinksHaveTheirCause) {
  TempHome home;
  const QString path = home.file("cert.pfx");
  ASSERT_TRUE(util.saveFile(path, QString("old content")));
  const int cause = ChildProcess::run([&] {
    ChildProcess::limitFileSize(64);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Once the signal is
    // ignored, the write fails with EFBIG instead and the save can report a cause.
    signal(SIGXFSZ, SIG_IGN);
    Failure why;
    FileStore::save(services.log(), path, QByteArray(4096, 'n'), FileStore::Access::OwnerOnly,
                    &why);
    // Only a number comes back from the child, so the cause travels as an int and is compared as
    // one.
    return int(why.cause);
  });
  EXPECT_EQ(cause, int(FailureCause::FileSizeLimit));
  EXPECT_EQ(util.getFileAsStr(path), QString("old content"));

  const QString link = home.file("link.pfx");
  ASSERT_TRUE(QFile::link(path, link));
  Failure why;
  EXPECT_FALSE(FileStore::save(services.log(), link, QByteArray("through the link"),
                               FileStore::Access::OwnerOnly, &why));
  // The failure names the link itself and not the file it points to.
  EXPECT_EQ(why, (Failure{FailureCause::SymbolicLink, link}));
  EXPECT_EQ(util.getFileAsStr(path), QString("old content"));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(OutputPath::problem(link).cause, FailureCause::SymbolicLink);
  // The folder /proc exists, but no ordinary file can be created in it, not even by root.
  EXPECT_EQ(OutputPath::problem("/proc/x.p12").cause, FailureCause::FolderNotWritable);
  // Folders that do not exist yet are no problem, as a save creates the chain. A Failure without a
  // cause converts to false.
  EXPECT_FALSE(OutputPath::problem(home.file("new/folder/x.p12")));
}

// A save killed before its rename leaves "name.p12.XXXXXX"; the next save into the folder
// removes it, and nothing that only looks alike.
TEST(FileStore, NextSaveRemovesStrayTemporaryFiles) {
  TempHome home;
  // Makes a file with the given mode and sets its modification time back by an hour. The order
  // matters: writing the content would renew the time, and setFileTime needs an open file. Each
  // call is itself a save into the same folder, so an earlier stray may be gone before the last
  // save; the checks look only at the final state.
  const auto made = [&](const QString &name, QFileDevice::Permissions permissions) {
    const QString path = home.file(name);
    util.saveFile(path, QString("left over"));
    QFile::setPermissions(path, permissions);
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                     QFileDevice::FileModificationTime);
    return path;
  };
  const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  const QString stray = made("old.p12.Ab12Cd", ownerOnly);
  const QString own = made("cert.pfx.x9Y8z7", ownerOnly);
  // The ending "backup" has six letters like a temporary suffix, but no .p12 or .pfx stands before
  // it.
  const QString notes = made("notes.backup", ownerOnly);
  // The name fits the pattern of a stray file, but the group may read it, so the mode alone keeps
  // it from removal.
  const QString shared = made("shared.p12.Ab12Cd", ownerOnly | QFileDevice::ReadGroup);
  ASSERT_TRUE(util.saveFile(home.file("cert.pfx"), QString("new")));
  EXPECT_FALSE(QFile::exists(stray));
  EXPECT_FALSE(QFile::exists(own));
  EXPECT_TRUE(QFile::exists(notes));
  EXPECT_TRUE(QFile::exists(shared));
}

TEST(FileStore, BareFileNameSavesInCurrentFolder) {
  TempHome home;
  const QString before = QDir::currentPath();
  QDir::setCurrent(home.path());
  const bool saved = util.saveFile("name.p12", QString("data"));
  // The current folder belongs to the whole process, so it is put back before any check and before
  // the temporary home goes away.
  QDir::setCurrent(before);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(QFileInfo(home.file("name.p12")).isFile());
}

TEST(FileStore, BoundedReadRefusesLargerInput) {
  TempHome home;
  // Taken from the code under test, so the two files stay exactly at the limit and one byte over
  // it if the limit changes.
  const qint64 limit = BoundedFile::limit(BoundedFile::Kind::GatewayKey);
  ASSERT_TRUE(util.saveFile(home.file("fits"), std::optional(QByteArray(limit, 'k'))));
  ASSERT_TRUE(util.saveFile(home.file("over"), std::optional(QByteArray(limit + 1, 'k'))));
  EXPECT_EQ(BoundedFile::read(home.file("fits"), BoundedFile::Kind::GatewayKey)->size(), limit);
  const struct {
    QString path;
    FailureCause cause;
  } refused[] = {
      {home.file("over"), FailureCause::FileTooLarge},
      {"/dev/zero", FailureCause::FileTooLarge},  // endless input: read only limit + 1
      {home.path(), FailureCause::NotAFile},
      {home.file("missing"), FailureCause::FileMissing},
  };
  for (const auto &c : refused) {
    Failure why;
    EXPECT_FALSE(BoundedFile::read(c.path, BoundedFile::Kind::GatewayKey, &why));
    EXPECT_EQ(why, (Failure{c.cause, c.path})) << c.path.toStdString();
  }
}

TEST(FileStore, PrivateFolderIsOwnerOnly) {
  TempHome home;
  const QString folder = util.getPrivateKeyFolder();
  EXPECT_EQ(folder, home.path() + "/.zelp");
  EXPECT_FALSE(QFileInfo::exists(folder));  // asking never creates it
  ASSERT_TRUE(util.saveFile(folder + "/20260101000000000.p8", QString("key")));
  // Qt's permission flags are hex digits, not octal ones. The mask 0x0777 keeps user, group and
  // others and drops the separate owner digit 0x7000, so 0x0700 means full access for the user and
  // none for anyone else.
  EXPECT_EQ(QFileInfo(folder).permissions() & 0x0777, QFileDevice::Permissions(0x0700));
  EXPECT_EQ(QFile::permissions(folder + "/20260101000000000.p8") & 0x0777,
            QFileDevice::Permissions(0x0600));
}

TEST(FileStore, ReadsAbsentForMissingFolderOrBadUtf8) {
  TempHome home;
  EXPECT_FALSE(util.getFile(home.file("none")));
  EXPECT_FALSE(util.getFile(home.path()));
  // FF can never occur in UTF-8, so the file exists and has content but cannot be returned as
  // text.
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
  // The name must have digits between two literal dots. ZELPDepCert.html has none and stays;
  // ZELPDepCert.123.html matches but is a folder, so it stays too.
  util.removeFile(dir, "^ZELPDepCert\\.[0-9]+\\.html$");
  EXPECT_FALSE(QFileInfo::exists(page));
  EXPECT_TRUE(QFileInfo::exists(dir + "/ZELPDepCert.html"));
  EXPECT_TRUE(QFileInfo(dir + "/ZELPDepCert.123.html").isDir());
  util.removeFile(home.file("missing"), ".*");  // no error
}
}  // namespace
