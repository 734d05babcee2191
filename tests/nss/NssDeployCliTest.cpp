// varo-cli deploy and undeploy into real NSS databases, checked with certutil and pk12util.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "NssFixture.h"

namespace {
// The certificate of a PKCS#12 file (OpenSSL's reading), as a SHA-256 fingerprint line.
QByteArray certFingerprint(const QString &p12, const QString &password) {
  const auto pem = runOpenssl(
      {"pkcs12", "-legacy", "-in", p12, "-passin", "pass:" + password, "-nokeys", "-clcerts"});
  return runOpenssl({"x509", "-noout", "-fingerprint", "-sha256"}, pem.out).out.trimmed();
}

// A child process holding a write lock on a file, as Firefox holds its ".parentlock".
class ParentLockHolder {
 public:
  explicit ParentLockHolder(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    int ready[2];
    if (::pipe(ready) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {  // only async-signal-safe calls from here on
      const int fd = ::open(name.constData(), O_RDWR | O_CREAT, 0600);
      struct flock lock = {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      const char done = (fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0) ? '1' : '0';
      (void)!::write(ready[1], &done, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char done = '0';
    holding_ = child_ > 0 && ::read(ready[0], &done, 1) == 1 && done == '1';
    ::close(ready[0]);
  }
  ~ParentLockHolder() { release(); }
  ParentLockHolder(const ParentLockHolder &) = delete;
  ParentLockHolder &operator=(const ParentLockHolder &) = delete;

  bool holding() const { return holding_; }
  void release() {
    if (child_ <= 0) return;
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
    child_ = 0;
  }

 private:
  pid_t child_ = 0;
  bool holding_ = false;
};

using NssDeploy = NssFixture;

TEST_F(NssDeploy, ImportsOnceIntoEveryDatabaseAndUndeployRemovesCertificateAndKey) {
  makeDatabase(chromeDb());
  const QString first = addProfile("default-release");
  const QString second = addProfile("work");

  const CliRun deployed = deploy();
  ASSERT_EQ(deployed.exitCode, 0) << deployed.err.toStdString();
  const QMap<QString, QString> imported{
      {chromeDb(), "imported"}, {first, "imported"}, {second, "imported"}};
  EXPECT_EQ(statuses(deployed.out), imported);
  for (const QString &dir : {chromeDb(), first, second}) {
    const auto certs = listed(dir);
    EXPECT_EQ(certs.value(cn), "u,u,u") << dir.toStdString();
    // The chain's CA certificates, with no trust given to them.
    EXPECT_EQ(certs.size(), 3);
    for (const QString &nickname : certs.keys()) {
      if (nickname != cn) {
        EXPECT_EQ(certs.value(nickname), ",,") << nickname.toStdString();
      }
    }
    const QStringList keyLines = keys(dir);
    ASSERT_EQ(keyLines.size(), 1);
    EXPECT_TRUE(keyLines.first().endsWith(cn));
  }

  // NSS exports the same certificate, with its key.
  const QString exported = home.file("exported.p12");
  const ToolRun out =
      runTool("pk12util", {"-o", exported, "-n", cn, "-d", "sql:" + first, "-W", "export-pass"});
  ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
  EXPECT_FALSE(certFingerprint(pfx, kPfxPassword).isEmpty());
  EXPECT_EQ(certFingerprint(exported, "export-pass"), certFingerprint(pfx, kPfxPassword));
  EXPECT_TRUE(runOpenssl({"pkcs12", "-legacy", "-in", exported, "-passin", "pass:export-pass",
                          "-nocerts", "-nodes"})
                  .out.contains("PRIVATE KEY"));

  // A second deployment adds nothing.
  const CliRun again = deploy();
  ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
  EXPECT_EQ(statuses(again.out), (QMap<QString, QString>{{chromeDb(), "already-present"},
                                                         {first, "already-present"},
                                                         {second, "already-present"}}));
  EXPECT_EQ(listed(first).size(), 3);
  EXPECT_EQ(keys(first).size(), 1);

  const CliRun removed = undeploy();
  ASSERT_EQ(removed.exitCode, 0) << removed.err.toStdString();
  EXPECT_EQ(
      statuses(removed.out),
      (QMap<QString, QString>{{chromeDb(), "removed"}, {first, "removed"}, {second, "removed"}}));
  for (const QString &dir : {chromeDb(), first, second}) {
    EXPECT_FALSE(listed(dir).contains(cn));
    EXPECT_TRUE(keys(dir).isEmpty());
  }
  EXPECT_EQ(statuses(undeploy().out).value(first), "not-present");
}

TEST_F(NssDeploy, MakesChromesDatabaseAndNamesTheCertificateByItsCn) {
  addProfile("default-release");
  // The same certificate under another friendly name, another password (not ASCII) and
  // OpenSSL 3's default encryption.
  const QString renamed = home.file("renamed.p12");
  const QString password = QStringLiteral("密碼Pw-1!");
  const auto pem = runOpenssl(
      {"pkcs12", "-legacy", "-in", pfx, "-passin", "pass:" + QString(kPfxPassword), "-nodes"});
  ASSERT_TRUE(pem.ok());
  ASSERT_TRUE(runOpenssl({"pkcs12", "-export", "-in", writeFile(home.file("all.pem"), pem.out),
                          "-out", renamed, "-name", "another name", "-passout", "pass:" + password})
                  .ok());

  const CliRun deployed = deploy({}, renamed, password);
  ASSERT_EQ(deployed.exitCode, 0) << deployed.err.toStdString();
  EXPECT_EQ(statuses(deployed.out).value(chromeDb()), "imported");
  EXPECT_EQ(QFile::permissions(chromeDb()) & 0x0077, 0);  // no group or other access
  EXPECT_EQ(listed(chromeDb()).value(cn), "u,u,u");
  EXPECT_FALSE(listed(chromeDb()).contains("another name"));

  // The gateway's file holds the same issuer and serial: nothing is added.
  const CliRun original = deploy();
  EXPECT_EQ(statuses(original.out).value(chromeDb()), "already-present");
  EXPECT_EQ(keys(chromeDb()).size(), 1);
}

TEST_F(NssDeploy, ACertificateThereWithoutItsKeyGetsTheKeyNotASecondCopy) {
  makeDatabase(chromeDb());
  addProfile("default-release");
  const auto pem = runOpenssl({"pkcs12", "-legacy", "-in", pfx, "-passin",
                               "pass:" + QString(kPfxPassword), "-nokeys", "-clcerts"});
  ASSERT_TRUE(pem.ok());
  ASSERT_EQ(runTool("certutil", {"-A", "-d", "sql:" + chromeDb(), "-n", "seen before", "-t", ",,",
                                 "-i", writeFile(home.file("leaf.pem"), pem.out)})
                .exitCode,
            0);

  const CliRun deployed = deploy();
  EXPECT_EQ(statuses(deployed.out).value(chromeDb()), "imported") << deployed.err.toStdString();
  EXPECT_EQ(keys(chromeDb()).size(), 1);
  const auto certs = listed(chromeDb());
  EXPECT_EQ(certs.size(), 3);  // the certificate once, and its two CA certificates
  EXPECT_EQ(certs.value(certs.contains(cn) ? cn : "seen before"), "u,u,u");
}

TEST_F(NssDeploy, LockedDatabasesAreReportedAndTheOthersDone) {
  makeDatabase(chromeDb());
  const QString running = addProfile("running");
  const QString held = addProfile("held");
  const QString idle = addProfile("idle");
  // A running Firefox links "lock" to its address and process (this test's, alive)...
  ASSERT_TRUE(QFile::link(QStringLiteral("127.0.0.1:+%1").arg(::getpid()), running + "/lock"));
  // ...and holds an fcntl lock on ".parentlock".
  ParentLockHolder holder(held + "/.parentlock");
  ASSERT_TRUE(holder.holding());
  // Another program in the middle of writing Chrome's database.
  sqlite3 *writer = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(chromeDb() + "/key4.db").constData(), &writer),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  const CliRun deployed = deploy();
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  EXPECT_EQ(deployed.exitCode, 1);
  EXPECT_EQ(
      statuses(deployed.out),
      (QMap<QString, QString>{
          {chromeDb(), "locked"}, {running, "locked"}, {held, "locked"}, {idle, "imported"}}));
  EXPECT_TRUE(
      deployed.err.contains("Firefox 設定檔「running」：Firefox 正在使用這個設定檔，"
                            "請關閉 Firefox 後再試一次"))
      << deployed.err.toStdString();
  EXPECT_TRUE(deployed.err.contains("Chrome／Chromium：")) << deployed.err.toStdString();
  EXPECT_FALSE(listed(running).contains(cn));
  EXPECT_TRUE(listed(idle).contains(cn));

  // A stale link (no such process) does not hold the profile, nor a lock file nobody locks.
  holder.release();
  QFile::remove(running + "/lock");
  ASSERT_TRUE(QFile::link("127.0.0.1:+999999999", running + "/lock"));
  const CliRun later = deploy();
  EXPECT_EQ(later.exitCode, 0) << later.err.toStdString();
  EXPECT_EQ(statuses(later.out), (QMap<QString, QString>{{chromeDb(), "imported"},
                                                         {running, "imported"},
                                                         {held, "imported"},
                                                         {idle, "already-present"}}));
}

TEST_F(NssDeploy, ADatabaseWithAPasswordNeedsThePasswordFile) {
  const QString guarded = addProfile("guarded", "db-secret");
  const CliRun refused = deploy();
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(statuses(refused.out).value(guarded), "failed");
  EXPECT_EQ(statuses(refused.out).value(chromeDb()), "imported");
  EXPECT_TRUE(refused.err.contains("--nss-password-file")) << refused.err.toStdString();

  const CliRun wrong = deploy({"--nss-password-file", cli.secret("nss", "not-it")});
  EXPECT_EQ(statuses(wrong.out).value(guarded), "failed");
  EXPECT_TRUE(wrong.err.contains("憑證資料庫密碼錯誤")) << wrong.err.toStdString();
  EXPECT_TRUE(keys(guarded, "db-secret").isEmpty());

  const CliRun opened = deploy({"--nss-password-file", cli.secret("nss", "db-secret")});
  EXPECT_EQ(opened.exitCode, 0) << opened.err.toStdString();
  EXPECT_EQ(statuses(opened.out).value(guarded), "imported");
  EXPECT_EQ(keys(guarded, "db-secret").size(), 1);

  EXPECT_EQ(statuses(undeploy().out).value(guarded), "failed");
  const CliRun removed = undeploy({"--nss-password-file", cli.secret("nss", "db-secret")});
  EXPECT_EQ(statuses(removed.out).value(guarded), "removed");
  EXPECT_TRUE(keys(guarded, "db-secret").isEmpty());
  EXPECT_TRUE(cli.filesHolding("db-secret", {}).isEmpty());  // nor in the log
}

// NSS and SQLite are opened when a database is first used: where one will not load (an
// unusable file found first on the library path), every database fails and names it, and
// nothing is written or taken out.
TEST_F(NssDeploy, ALibraryThatWillNotLoadFailsEveryDatabaseAndNamesIt) {
  makeDatabase(chromeDb());
  const QString profile = addProfile("default-release");
  const QList<std::pair<QString, QString>> libraries{{"libnss3.so", "無法載入 NSS 程式庫"},
                                                     {"libsqlite3.so.0", "無法載入 SQLite 程式庫"}};
  const QMap<QString, QString> failed{{chromeDb(), "failed"}, {profile, "failed"}};
  QTemporaryDir broken;
  const auto breakOnly = [&](const QString &soname) {
    for (const auto &library : libraries) QFile::remove(broken.filePath(library.first));
    writeFile(broken.filePath(soname), QByteArray());
    cli.environment.insert("LD_LIBRARY_PATH", broken.path());
  };

  for (const auto &[soname, text] : libraries) {
    breakOnly(soname);
    const CliRun deployed = deploy();
    EXPECT_EQ(deployed.exitCode, 1) << soname.toStdString();
    EXPECT_EQ(statuses(deployed.out), failed) << deployed.out.toStdString();
    EXPECT_TRUE(deployed.err.contains("Chrome／Chromium：" + text)) << deployed.err.toStdString();
    EXPECT_TRUE(deployed.err.contains("「default-release」：" + text))
        << deployed.err.toStdString();
    EXPECT_TRUE(listed(chromeDb()).isEmpty());
    EXPECT_TRUE(listed(profile).isEmpty());
  }

  cli.environment.clear();
  ASSERT_EQ(deploy().exitCode, 0);
  for (const auto &[soname, text] : libraries) {
    breakOnly(soname);
    const CliRun removed = undeploy();
    EXPECT_EQ(removed.exitCode, 1) << soname.toStdString();
    EXPECT_EQ(statuses(removed.out), failed) << removed.out.toStdString();
    EXPECT_TRUE(removed.err.contains(text)) << removed.err.toStdString();
    EXPECT_TRUE(listed(chromeDb()).contains(cn));
    EXPECT_TRUE(listed(profile).contains(cn));
  }
}

// Firefox was asked for and got nothing: a failure that says why. Removal has nothing to
// take out of a profile that does not exist, which is no failure.
TEST_F(NssDeploy, FirefoxWithoutAProfileFailsTheDeploymentWithoutALine) {
  const CliRun deployed = deploy();
  EXPECT_EQ(deployed.exitCode, 1);
  EXPECT_EQ(statuses(deployed.out), (QMap<QString, QString>{{chromeDb(), "imported"}}));
  EXPECT_TRUE(deployed.err.contains("Firefox：找不到 Firefox 設定檔"))
      << deployed.err.toStdString();
  const CliRun removed = undeploy();
  EXPECT_EQ(removed.exitCode, 0);
  EXPECT_EQ(statuses(removed.out), (QMap<QString, QString>{{chromeDb(), "removed"}}));
  EXPECT_TRUE(removed.err.isEmpty()) << removed.err.toStdString();
}
}  // namespace
