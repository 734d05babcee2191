// A renewed certificate in the browsers' NSS databases: it takes the earlier one's place on
// renewal and on deploy, and undeploy takes out every certificate of the user's name.
#include <unistd.h>

#include <QThread>

#include "NssFixture.h"

namespace {
class NssRenewal : public NssFixture {
 protected:
  CliRun renew() const {
    // Validity times are whole seconds: the renewed certificate starts after the applied one.
    QThread::msleep(1100);
    if (gateway.admin({"renewal-window", "--id", gateway.demoId()}) != 0) return {};
    return cli.run(QStringList{"renew"} + signIn() +
                   QStringList{"--old-pfx", pfx, "--old-pfx-password-file",
                               cli.secret("old", kPfxPassword), "--pfx-password-file",
                               cli.secret("new", kPfxPassword), "--out", renewed,
                               "--accept-agreement"});
  }
  // The serials of the certificates named by the certificate's CN, as openssl reads them.
  QStringList serialsIn(const QString &dir) const {
    QStringList serials;
    const QString pem = runTool("certutil", {"-L", "-d", "sql:" + dir, "-n", cn, "-a"}).out;
    for (const QString &block : pem.split("-----END CERTIFICATE-----", Qt::SkipEmptyParts)) {
      if (!block.contains("BEGIN CERTIFICATE")) continue;
      const auto serial = runOpenssl({"x509", "-noout", "-serial"},
                                     (block + "-----END CERTIFICATE-----\n").toUtf8());
      if (serial.ok()) serials << QString::fromLatin1(serial.out.trimmed());
    }
    return serials;
  }
  static QString serialOf(const QString &p12, const QString &password = kPfxPassword) {
    const auto pem = runOpenssl(
        {"pkcs12", "-legacy", "-in", p12, "-passin", "pass:" + password, "-nokeys", "-clcerts"});
    return QString::fromLatin1(runOpenssl({"x509", "-noout", "-serial"}, pem.out).out.trimmed());
  }
  // NSS exports the certificate of that name with its key: the key left is the right one.
  QString exportedSerial(const QString &dir) const {
    const QString exported = home.file("exported.p12");
    QFile::remove(exported);
    const ToolRun out =
        runTool("pk12util", {"-o", exported, "-n", cn, "-d", "sql:" + dir, "-W", "export-pass"});
    return out.exitCode == 0 ? serialOf(exported, "export-pass") : out.err;
  }
  void importWithPk12util(const QString &p12, const QString &dir) const {
    const ToolRun in =
        runTool("pk12util", {"-i", p12, "-d", "sql:" + dir, "-W", QString(kPfxPassword), "-K", ""});
    ASSERT_EQ(in.exitCode, 0) << in.err.toStdString();
  }

  const QString renewed = home.file("Desktop/VARO/renewed.pfx");
};

TEST_F(NssRenewal, RenewalTakesTheEarlierCertificatesPlaceWhereverItWas) {
  makeDatabase(chromeDb());
  const QString usual = addProfile("default-release");
  const QString xdg = addProfile("new-user", {}, ".config/mozilla/firefox");
  const QString running = addProfile("running");
  ASSERT_EQ(deploy().exitCode, 0);
  const QString oldSerial = serialOf(pfx);
  ASSERT_EQ(serialsIn(xdg), QStringList{oldSerial});

  // Firefox runs on two profiles, one of them without the certificate: only the one that
  // keeps the old certificate is worth a word.
  const QString fresh = addProfile("fresh");
  for (const QString &profile : {running, fresh}) {
    ASSERT_TRUE(QFile::link(QStringLiteral("127.0.0.1:+%1").arg(::getpid()), profile + "/lock"));
  }
  const CliRun renewal = renew();
  ASSERT_EQ(renewal.exitCode, 0) << renewal.err.toStdString();
  const QString newSerial = serialOf(renewed);
  ASSERT_NE(newSerial, oldSerial);
  EXPECT_EQ(fields(renewal.out).value("serial"), newSerial.mid(7));
  EXPECT_EQ(
      statuses(renewal.out),
      (QMap<QString, QString>{
          {chromeDb(), "replaced"}, {usual, "replaced"}, {xdg, "replaced"}, {running, "locked"}}));
  EXPECT_TRUE(renewal.err.contains("Firefox 設定檔「running」：Firefox 正在使用這個設定檔"))
      << renewal.err.toStdString();
  for (const QString &dir : {chromeDb(), usual, xdg}) {
    EXPECT_EQ(serialsIn(dir), QStringList{newSerial}) << dir.toStdString();
    EXPECT_EQ(keys(dir).size(), 1) << dir.toStdString();
    EXPECT_EQ(exportedSerial(dir), newSerial) << dir.toStdString();
  }
  EXPECT_EQ(serialsIn(running), QStringList{oldSerial});
  EXPECT_TRUE(serialsIn(fresh).isEmpty());

  // Firefox has ended: deploying the renewed file finishes the job.
  for (const QString &profile : {running, fresh}) QFile::remove(profile + "/lock");
  const CliRun deployed = deploy({}, renewed);
  ASSERT_EQ(deployed.exitCode, 0) << deployed.err.toStdString();
  EXPECT_EQ(statuses(deployed.out), (QMap<QString, QString>{{chromeDb(), "already-present"},
                                                            {usual, "already-present"},
                                                            {xdg, "already-present"},
                                                            {running, "replaced"},
                                                            {fresh, "imported"}}));
  EXPECT_EQ(serialsIn(running), QStringList{newSerial});
  EXPECT_EQ(exportedSerial(running), newSerial);

  const CliRun removed = undeploy();
  ASSERT_EQ(removed.exitCode, 0) << removed.err.toStdString();
  for (const QString &dir : {chromeDb(), usual, xdg, running, fresh}) {
    EXPECT_EQ(statuses(removed.out).value(dir), "removed") << dir.toStdString();
    EXPECT_TRUE(serialsIn(dir).isEmpty()) << dir.toStdString();
    EXPECT_TRUE(keys(dir).isEmpty()) << dir.toStdString();
  }
}

TEST_F(NssRenewal, DeployAndUndeployCatchEarlierCertificatesLeftBehind) {
  const QString profile = addProfile("default-release");
  const CliRun renewal = renew();  // no database holds anything yet: no line
  ASSERT_EQ(renewal.exitCode, 0) << renewal.err.toStdString();
  EXPECT_TRUE(statuses(renewal.out).isEmpty()) << renewal.out.toStdString();

  // The old file went in by other means; the renewed one is deployed after it.
  makeDatabase(chromeDb());
  importWithPk12util(pfx, chromeDb());
  const CliRun deployed = deploy({}, renewed);
  ASSERT_EQ(deployed.exitCode, 0) << deployed.err.toStdString();
  EXPECT_EQ(statuses(deployed.out),
            (QMap<QString, QString>{{chromeDb(), "replaced"}, {profile, "imported"}}));
  EXPECT_EQ(serialsIn(chromeDb()), QStringList{serialOf(renewed)});
  EXPECT_EQ(keys(chromeDb()).size(), 1);

  // Deploying the old file again does not take the newer one out.
  ASSERT_EQ(deploy().exitCode, 0);
  EXPECT_EQ(serialsIn(chromeDb()).size(), 2);

  // Old and new side by side: undeploy takes both, and their keys.
  EXPECT_EQ(keys(chromeDb()).size(), 2);
  const CliRun removed = undeploy();
  EXPECT_EQ(statuses(removed.out).value(chromeDb()), "removed");
  EXPECT_TRUE(serialsIn(chromeDb()).isEmpty());
  EXPECT_TRUE(keys(chromeDb()).isEmpty());
  EXPECT_EQ(statuses(undeploy().out),
            (QMap<QString, QString>{{chromeDb(), "not-present"}, {profile, "not-present"}}));
}

// A database with a password is looked at without it: only one that holds the old
// certificate is named, and deploy with the password finishes there.
TEST_F(NssRenewal, ADatabaseWithAPasswordKeepsTheOldCertificateUntilDeployed) {
  const QString guarded = addProfile("guarded", "db-secret");
  ASSERT_EQ(deploy({"--nss-password-file", cli.secret("nss", "db-secret")}).exitCode, 0);
  const QString empty = addProfile("empty", "db-secret");

  const CliRun renewal = renew();
  ASSERT_EQ(renewal.exitCode, 0) << renewal.err.toStdString();
  EXPECT_EQ(statuses(renewal.out),
            (QMap<QString, QString>{{chromeDb(), "replaced"}, {guarded, "failed"}}));
  EXPECT_TRUE(renewal.err.contains("憑證資料庫設有密碼") &&
              renewal.err.contains("varo-cli deploy --nss-password-file"))
      << renewal.err.toStdString();
  EXPECT_EQ(serialsIn(guarded), QStringList{serialOf(pfx)});

  const CliRun deployed = deploy({"--nss-password-file", cli.secret("nss", "db-secret")}, renewed);
  EXPECT_EQ(statuses(deployed.out).value(guarded), "replaced") << deployed.err.toStdString();
  EXPECT_EQ(statuses(deployed.out).value(empty), "imported");
  EXPECT_EQ(serialsIn(guarded), QStringList{serialOf(renewed)});
  EXPECT_EQ(keys(guarded, "db-secret").size(), 1);
}
}  // namespace
