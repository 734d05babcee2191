// Whole certificate journeys through varo-cli, each against a fresh development gateway.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "CliRunner.h"
#include "common/GatewaySettings.h"
#include "gateway/VAROLib.h"
#include "support/ChildProcess.h"

namespace {
const QString kPfxPassword = "Abcd1234!x";
const QString kNewPassword = "Wxyz5678#q";

class CliFlow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gateway.started()); }

  QStringList signIn() const {
    return {"--id", gateway.demoId(), "--password-file",
            cli.secret("login", gateway.demoPassword())};
  }
  CliRun apply(const QString &out, const QString &pfxPassword = kPfxPassword) const {
    return cli.run(QStringList{"apply"} + signIn() +
                   QStringList{"--pin-file", cli.secret("pin", gateway.demoPin()), "--birthday",
                               gateway.demoBirthday(), "--pfx-password-file",
                               cli.secret("pfx", pfxPassword), "--out", out, "--accept-agreement"});
  }
  CliRun info(const QString &path, const QString &password) const {
    return cli.run({"info", "--pfx", path, "--pfx-password-file", cli.secret("info", password)});
  }
  QString fnStatus() const {
    return fields(cli.run(QStringList{"status"} + signIn()).out).value("fnStatus");
  }

  DevGatewayProcess gateway;
  TempHome home;
  CliRunner cli{home, &gateway};
};

TEST_F(CliFlow, ApplyShowInfoPasswdAndDueRenewal) {
  EXPECT_TRUE(fnStatus().startsWith('1'));
  const QString path = home.file("Desktop/Cert/mine.pfx");
  const CliRun applied = apply(path);
  ASSERT_EQ(applied.exitCode, 0) << applied.err.toStdString();
  const auto saved = fields(applied.out);
  EXPECT_EQ(saved.value("path"), path);
  EXPECT_GT(saved.value("certId").toInt(), 0);
  EXPECT_EQ(QFile::permissions(path) & 0x0777, QFileDevice::Permissions(0x0600));
  EXPECT_TRUE(fnStatus().startsWith('0'));

  const CliRun shown = cli.run(QStringList{"--json", "show"} + signIn());
  ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
  EXPECT_TRUE(shown.out.contains("\"rtnCode\":\"0\""));
  EXPECT_TRUE(shown.out.contains(saved.value("cn")));

  const CliRun read = info(path, kPfxPassword);
  ASSERT_EQ(read.exitCode, 0);
  EXPECT_EQ(fields(read.out).value("certHash"), saved.value("certHash"));

  const CliRun weak =
      cli.run({"passwd", "--pfx", path, "--old-pfx-password-file", cli.secret("old", kPfxPassword),
               "--pfx-password-file", cli.secret("new", "a")});
  EXPECT_EQ(weak.exitCode, 1);
  EXPECT_TRUE(weak.err.contains("密碼長度不足") || weak.err.contains("憑證檔密碼必需"))
      << weak.err.toStdString();
  const CliRun wrongOld =
      cli.run({"passwd", "--pfx", path, "--old-pfx-password-file", cli.secret("old", "nope"),
               "--pfx-password-file", cli.secret("new", kNewPassword)});
  EXPECT_TRUE(wrongOld.err.trimmed().endsWith("(52303)")) << wrongOld.err.toStdString();
  const CliRun changed =
      cli.run({"passwd", "--pfx", path, "--old-pfx-password-file", cli.secret("old", kPfxPassword),
               "--pfx-password-file", cli.secret("new", kNewPassword)});
  ASSERT_EQ(changed.exitCode, 0) << changed.err.toStdString();
  EXPECT_TRUE(info(path, kPfxPassword).err.trimmed().endsWith("(52303)"));
  ASSERT_EQ(info(path, kNewPassword).exitCode, 0);

  ASSERT_EQ(gateway.admin({"renewal-window", "--id", gateway.demoId()}), 0);
  EXPECT_EQ(fnStatus().mid(1, 1), "1");
  const CliRun renewed = cli.run(
      QStringList{"renew"} + signIn() +
      QStringList{"--old-pfx", path, "--old-pfx-password-file", cli.secret("oldpfx", kNewPassword),
                  "--pfx-password-file", cli.secret("pfx", kPfxPassword), "--accept-agreement"});
  ASSERT_EQ(renewed.exitCode, 0) << renewed.err.toStdString();
  const auto fresh = fields(renewed.out);
  EXPECT_EQ(fresh.value("path"), path);  // replaced in place
  EXPECT_NE(fresh.value("serial"), saved.value("serial"));
  EXPECT_EQ(fields(info(path, kPfxPassword).out).value("serial"), fresh.value("serial"));
  EXPECT_EQ(fnStatus().mid(1, 1), "0");
  // The renewed file replaced its entry in the certificate record.
  const CliRun due = cli.run({"due"});
  EXPECT_EQ(due.exitCode, 0) << due.err.toStdString();
  EXPECT_EQ(due.out.count('\n'), 1) << due.out.toStdString();
  EXPECT_TRUE(due.out.startsWith(QStringLiteral("path=%1 cn=%2 serial=%3 ")
                                     .arg(path, fresh.value("cn"), fresh.value("serial"))))
      << due.out.toStdString();
  EXPECT_TRUE(due.out.contains(" state=valid")) << due.out.toStdString();

  // No secret anywhere but in the certificate and key files (and the secret files themselves).
  const QString log = QString::fromUtf8([&] {
    QFile f(cli.logPath());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }());
  for (const QString &secret :
       {gateway.demoPassword(), gateway.demoPin(), kPfxPassword, kNewPassword}) {
    EXPECT_FALSE(log.contains(secret));
    EXPECT_FALSE(applied.out.contains(secret) || applied.err.contains(secret));
    EXPECT_FALSE(renewed.out.contains(secret) || renewed.err.contains(secret));
    EXPECT_TRUE(cli.filesHolding(secret, {".pfx", ".p8"}).isEmpty());
  }
}

TEST_F(CliFlow, UnfinishedRenewalThenRefusal) {
  const QString path = home.file("cert.pfx");
  ASSERT_EQ(apply(path).exitCode, 0);
  ASSERT_EQ(gateway.admin({"renewal-window", "--id", gateway.demoId()}), 0);
  {  // a renewal issued but never saved nor reported: the gateway now calls it unfinished
    gateway.applySettings();
    VAROLib lib;
    std::optional<QString> err, cert;
    std::optional<CertInfo> record;
    ASSERT_EQ(lib.login(gateway.demoId(), gateway.demoPassword(), &err), 0);
    ASSERT_EQ(lib.renewCert(*lib.getCn(), path, kPfxPassword, &cert, &record, &err), 0);
    lib.logout("");
    GatewaySettings::reset();
  }
  EXPECT_EQ(fnStatus().mid(1, 1), "2");
  const QString out = home.file("renewed.pfx");
  const CliRun unfinished =
      cli.run(QStringList{"renew"} + signIn() +
              QStringList{"--pfx-password-file", cli.secret("p", kPfxPassword), "--out", out,
                          "--accept-agreement"});
  ASSERT_EQ(unfinished.exitCode, 0) << unfinished.err.toStdString();
  EXPECT_EQ(fields(info(out, kPfxPassword).out).value("serial"),
            fields(unfinished.out).value("serial"));
  EXPECT_EQ(fnStatus(), "00");

  const CliRun refused = cli.run(
      QStringList{"renew"} + signIn() +
      QStringList{"--pfx-password-file", cli.secret("p", kPfxPassword), "--accept-agreement"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains("您目前不允許進行憑證更新")) << refused.err.toStdString();
}

TEST_F(CliFlow, ApplyRefusesWeakPasswordBeforeAnyKey) {
  const CliRun r = apply(home.file("weak.pfx"), "abc");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("密碼")) << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(home.file("weak.pfx")));
  EXPECT_FALSE(QFileInfo::exists(home.file(".zelp")));
}
// A disk that fills up after issuance: the old file stays, nothing is activated, the user is
// told what is left, and the next apply finishes it (same application, same key file).
TEST_F(CliFlow, FullDiskAfterIssuanceThenApplyAgain) {
  const QString path = home.file("full/cert.pfx");
  QDir().mkpath(home.file("full"));
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("the user's only copy");
  old.close();
  cli.childSetup = [] { ChildProcess::limitFileSize(2500); };  // a key file fits, a PKCS#12 not
  const CliRun full = apply(path);
  cli.childSetup = nullptr;
  EXPECT_EQ(full.exitCode, 1);
  const QString message = full.err.trimmed().section("varo-cli: ", 1);
  EXPECT_TRUE(message.startsWith("憑證已核發但尚未完成")) << full.err.toStdString();
  EXPECT_TRUE(message.endsWith("請重新執行申請以完成")) << full.err.toStdString();
  EXPECT_EQ(fileBytes(path), QByteArray("the user's only copy"));
  EXPECT_EQ(QDir(home.file("full")).entryList(QDir::Files | QDir::Hidden), QStringList{"cert.pfx"});
  EXPECT_TRUE(fnStatus().startsWith('2'));  // issued, not activated

  const CliRun again = apply(path);
  ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
  EXPECT_EQ(QDir(home.file(".zelp")).entryList(QDir::Files).size(), 1);
  EXPECT_EQ(fields(info(path, kPfxPassword).out).value("certHash"),
            fields(again.out).value("certHash"));
  EXPECT_TRUE(fnStatus().startsWith('0'));
}

// The common mistakes with --out fail before anything is issued; a bare name is the current
// folder.
TEST_F(CliFlow, OutputPathCheckedBeforeIssuance) {
  QDir().mkpath(home.file("folder.pfx"));
  QFile file(home.file("plain"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  for (const QString &bad : {home.file("folder.pfx"), home.file("plain/inside.pfx")}) {
    const CliRun refused = apply(bad);
    EXPECT_EQ(refused.exitCode, 1) << bad.toStdString();
    EXPECT_TRUE(refused.err.contains("無法將憑證檔儲存於")) << refused.err.toStdString();
  }
  EXPECT_TRUE(QFileInfo(home.file("folder.pfx")).isDir());
  EXPECT_FALSE(QFileInfo::exists(home.file(".zelp")));  // no key made, nothing issued
  EXPECT_TRUE(fnStatus().startsWith('1'));

  QDir().mkpath(home.file("work"));
  cli.workingDirectory = home.file("work");
  const CliRun bare = apply("name.p12");
  ASSERT_EQ(bare.exitCode, 0) << bare.err.toStdString();
  EXPECT_EQ(fields(bare.out).value("path"), home.file("work/name.p12"));
  EXPECT_TRUE(QFileInfo(home.file("work/name.p12")).isFile());
}
}  // namespace
