// Whole certificate journeys through varo-cli, each against a fresh development gateway.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <future>

#include "CliRunner.h"
#include "client/ClientContext.h"
#include "common/CoreServices.h"
#include "common/GatewaySettings.h"
#include "gateway/VAROLib.h"
#include "pki/CertificateFileLock.h"
#include "support/ChildProcess.h"
#include "support/OpensslCli.h"
#include "support/SignedInDemoUser.h"

namespace {
const QString kPfxPassword = "Abcd1234!x";
const QString kNewPassword = "Wxyz5678#q";

// The key files left in the private working folder.
QStringList keyFiles(const TempHome &home) {
  return QDir(home.file(".zelp")).entryList({"*.p8"}, QDir::Files);
}

QByteArray rsaModulus(const QStringList &args, const QByteArray &input = {}) {
  return runOpenssl(QStringList{"rsa", "-noout", "-modulus"} + args, input).out.trimmed();
}

// openssl's reading of a PKCS#12 file: the certificate's modulus, and the key's (same = key held).
QPair<QByteArray, QByteArray> moduliInside(const QString &pfx, const QString &password) {
  const auto pem =
      runOpenssl({"pkcs12", "-legacy", "-in", pfx, "-nodes", "-passin", "pass:" + password});
  return {runOpenssl({"x509", "-noout", "-modulus"}, pem.out).out.trimmed(),
          rsaModulus({}, pem.out)};
}

// The serial of a certificate file, none when it does not open with the password.
std::optional<QString> serialIn(const QString &path, const QString &password) {
  CoreServices services;
  std::optional<CertInfo> info;
  if (RSAUtility(services).loadPfx(path, password, &info) != 0 || !info) return std::nullopt;
  return info->value("serial");
}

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
  QStringList passwd(const QString &path, const QString &oldPassword,
                     const QString &newPassword) const {
    return {"passwd",
            "--pfx",
            path,
            "--old-pfx-password-file",
            cli.secret("old", oldPassword),
            "--pfx-password-file",
            cli.secret("new", newPassword)};
  }
  QStringList applyArgs(const QString &out, const QString &pfxPassword) const {
    return QStringList{"apply"} + signIn() + QStringList{"--pin-file",
                                                         cli.secret("pin", gateway.demoPin()),
                                                         "--birthday",
                                                         gateway.demoBirthday(),
                                                         "--pfx-password-file",
                                                         cli.secret("pfx", pfxPassword),
                                                         "--out",
                                                         out,
                                                         "--accept-agreement"};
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
  // Saved and activated: no plain copy of the key is left beside the protected one.
  EXPECT_TRUE(keyFiles(home).isEmpty()) << keyFiles(home).join(' ').toStdString();
  const auto [certModulus, keyModulus] = moduliInside(path, kPfxPassword);
  EXPECT_TRUE(certModulus.startsWith("Modulus="));
  EXPECT_EQ(certModulus, keyModulus);
  EXPECT_FALSE(saved.contains("previous"));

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
  const QByteArray beforeRenewal = fileBytes(path);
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
  // The renewed file replaced the old one, which is kept beside it as it was.
  const QString kept = home.file("Desktop/Cert/mine." + saved.value("serial") + ".pfx");
  EXPECT_EQ(fresh.value("previous"), kept);
  EXPECT_EQ(fileBytes(kept), beforeRenewal);
  EXPECT_EQ(QFile::permissions(kept) & 0x0777, QFileDevice::Permissions(0x0600));
  EXPECT_TRUE(keyFiles(home).isEmpty());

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
    ClientContext context;
    VAROLib &lib = context.gateway();
    SignedInDemoUser demo(gateway, context.settings(), lib);
    ASSERT_EQ(demo.signIn(), "");
    std::optional<QString> err, cert;
    std::optional<CertInfo> record;
    ASSERT_EQ(lib.renewCert(demo.cn(), path, kPfxPassword, &cert, &record, &err), 0);
    lib.logout("");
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
  ASSERT_EQ(keyFiles(home).size(), 1);      // the key waits for the next run
  const QByteArray waitingKey = rsaModulus({"-in", home.file(".zelp/" + keyFiles(home).first())});

  const CliRun again = apply(path);
  ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
  EXPECT_TRUE(keyFiles(home).isEmpty());
  EXPECT_EQ(moduliInside(path, kPfxPassword), qMakePair(waitingKey, waitingKey));
  EXPECT_EQ(fields(info(path, kPfxPassword).out).value("certHash"),
            fields(again.out).value("certHash"));
  EXPECT_TRUE(fnStatus().startsWith('0'));
  // What was there is kept: a file no password at hand opens is named by its content's hash.
  const QString kept = fields(again.out).value("previous");
  EXPECT_TRUE(kept.startsWith(home.file("full/cert.unread-"))) << kept.toStdString();
  EXPECT_EQ(fileBytes(kept), QByteArray("the user's only copy"));
}

// A renewal issued but not saved (a full disk) is finished by a plain second run, into the file
// the first run was saving to, not into the default one.
TEST_F(CliFlow, RenewalRunAgainSavesWhereTheFailedRunWasSaving) {
  const QString path = home.file("mine/cert.pfx");
  ASSERT_EQ(apply(path).exitCode, 0);
  const QString oldSerial = *serialIn(path, kPfxPassword);
  const QByteArray oldBytes = fileBytes(path);
  ASSERT_EQ(gateway.admin({"renewal-window", "--id", gateway.demoId()}), 0);
  const QStringList renew =
      QStringList{"renew"} + signIn() +
      QStringList{"--pfx-password-file", cli.secret("pfx", kPfxPassword), "--accept-agreement"};
  cli.childSetup = [] { ChildProcess::limitFileSize(2500); };
  const CliRun full = cli.run(renew + QStringList{"--old-pfx", path, "--old-pfx-password-file",
                                                  cli.secret("old", kPfxPassword)});
  cli.childSetup = nullptr;
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(fileBytes(path), oldBytes);
  EXPECT_EQ(fnStatus().mid(1, 1), "2");

  const CliRun again = cli.run(renew);
  ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
  const auto fresh = fields(again.out);
  EXPECT_EQ(fresh.value("path"), path);
  EXPECT_EQ(serialIn(path, kPfxPassword), fresh.value("serial"));
  EXPECT_EQ(fresh.value("previous"), home.file("mine/cert." + oldSerial + ".pfx"));
  EXPECT_EQ(fileBytes(fresh.value("previous")), oldBytes);
  EXPECT_TRUE(keyFiles(home).isEmpty());
}

// A second writer of the same file waits briefly, then gives up and changes nothing.
TEST_F(CliFlow, SecondWriterOfOneFileGivesUp) {
  const QString path = home.file("cert.pfx");
  ASSERT_EQ(apply(path).exitCode, 0);
  const QByteArray before = fileBytes(path);
  const CertificateFileLock held(path);
  ASSERT_TRUE(held.locked());
  const CliRun changed = cli.run(passwd(path, kPfxPassword, kNewPassword));
  EXPECT_EQ(changed.exitCode, 1);
  EXPECT_TRUE(changed.err.contains("另一個程式正在使用此憑證檔，請稍後再試"))
      << changed.err.toStdString();
  EXPECT_EQ(fileBytes(path), before);
}

// apply and passwd on one file at once: whatever order the lock gives them, the file holds the
// certificate the gateway has active, and what each successful run did is still there. passwd
// waits at its password prompt until the apply has made its key, then goes on a little later
// each round, so that some rounds meet the apply's save: without the lock, those fail.
TEST_F(CliFlow, ApplyAndPasswdOnOneFileAtOnce) {
  const QString path = home.file("race/cert.pfx");
  ASSERT_EQ(apply(path).exitCode, 0);
  QString current = kPfxPassword;
  constexpr int kRounds = 24;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const QString next = current == kPfxPassword ? kNewPassword : kPfxPassword;
    const QString before = serialIn(path, current).value_or("none");
    ASSERT_EQ(gateway.admin({"set-status", "--id", gateway.demoId(), "--status", "10"}), 0);
    const QStringList applying = applyArgs(path, current);
    QProcess passwdProcess;
    cli.start(passwdProcess, {"passwd", "--pfx", path, "--old-pfx-password-file",
                              cli.secret("old", current), "--pfx-password-file", "-"});
    auto applied = std::async(std::launch::async, [&] { return cli.run(applying); });
    QElapsedTimer waited;
    waited.start();
    while (keyFiles(home).isEmpty() && waited.elapsed() < 60000) QThread::msleep(1);
    QThread::msleep(8 * round);
    passwdProcess.write(next.toUtf8() + "\n");
    const CliRun changed = CliRunner::finish(passwdProcess);
    const CliRun issued = applied.get();

    const QString active = fields(cli.run(QStringList{"show"} + signIn()).out).value("serial");
    const auto inFile = serialIn(path, next) ? serialIn(path, next) : serialIn(path, current);
    EXPECT_EQ(inFile.value_or("none").toStdString(), active.toStdString())
        << issued.err.toStdString() << changed.err.toStdString();
    if (issued.exitCode == 0) {
      EXPECT_EQ(fields(issued.out).value("serial"), active);
    }
    if (changed.exitCode == 0) {
      // Changed after the new file was saved, or before it: then in the kept old file.
      bool survived = serialIn(path, next).has_value();
      for (const QString &name : QDir(home.file("race")).entryList(QDir::Files)) {
        survived = survived || serialIn(home.file("race/" + name), next) == before;
      }
      EXPECT_TRUE(survived);
    }
    current = serialIn(path, next) ? next : current;
  }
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
