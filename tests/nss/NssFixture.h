/*
 * Runs varo-cli against throwaway databases and reads the effects back with NSS's own tools. SetUp
 * applies for a certificate through the gateway and keeps its CN and the hash of its file; tests
 * then add databases, call deploy or undeploy, and compare the printed statuses with what certutil
 * lists. TearDown checks that the certificate file is still byte for byte the same. A fixture that
 * overrides SetUp has to call this one before it uses cn or the file at pfx.
 */
#pragma once

// A temporary home with NSS databases (made by certutil), fake Chrome and Firefox, a
// development gateway and a certificate file issued by it, for varo-cli deploy/undeploy.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "cli/CliRunner.h"
#include "deployment/FakeBrowsers.h"
#include "support/OpensslCli.h"

struct ToolRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// Closing standard input gives a tool that asks for something an end of file instead of a long
// wait. A crash is reported as -1, so it cannot pass for success.
inline ToolRun runTool(const QString &program, const QStringList &args) {
  QProcess process;
  process.start(program, args);
  process.closeWriteChannel();
  process.waitForFinished(60000);
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

// An unreadable file gives an empty array, which no real digest equals, not even that of an empty
// file.
inline QByteArray sha256Of(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class NssFixture : public ::testing::Test {
 protected:
  static constexpr const char *kPfxPassword = "Abcd1234!x";

  void SetUp() override {
    ASSERT_TRUE(gateway.started());
    browsers.install("google-chrome.desktop", "Google Chrome");
    browsers.install("firefox.desktop", "Firefox");
    const CliRun applied = cli.applyDemo(pfx, kPfxPassword);
    ASSERT_EQ(applied.exitCode, 0) << applied.err.toStdString();
    cn = fields(applied.out).value("cn");
    pfxHash = sha256Of(pfx);
  }
  // Runs after a skipped SetUp too: with no file and no hash taken, both sides are empty and
  // equal.
  void TearDown() override {
    EXPECT_EQ(sha256Of(pfx), pfxHash) << "the certificate file was rewritten";
  }

  QStringList signIn() const { return cli.demoSignIn(); }
  CliRun deploy(const QStringList &extra = {}, const QString &file = {},
                const QString &password = kPfxPassword) const {
    return cli.run(QStringList{"deploy"} + signIn() +
                   QStringList{"--pfx", file.isEmpty() ? pfx : file, "--pfx-password-file",
                               cli.secret("deploy", password), "--browser", "Chrome", "--browser",
                               "FireFox"} +
                   extra);
  }
  CliRun undeploy(const QStringList &extra = {}) const {
    return cli.run(QStringList{"undeploy"} + signIn() + extra);
  }

  // A Firefox profile listed in the profiles.ini of the folder (under the home); its database
  // made by certutil, with a password when one is given.
  QString addProfile(const QString &name, const QString &password = {},
                     const QString &firefoxDir = ".mozilla/firefox") {
    const QString root = home.file(firefoxDir);
    QStringList &profiles = profiles_[root];
    // The count is read before the section is added, here and below, so folder and section agree
    // and the numbers run from 0 without a gap: a first profile "work" is p0.work in [Profile0].
    const QString folder = "p" + QString::number(profiles.size()) + "." + name;
    QDir().mkpath(root + "/" + folder);
    profiles << QStringLiteral("[Profile%1]\nName=%2\nIsRelative=1\nPath=%3\n")
                    .arg(profiles.size())
                    .arg(name, folder);
    writeFile(root + "/profiles.ini",
              ("[General]\nStartWithLastProfile=1\n\n" + profiles.join("\n")).toUtf8());
    makeDatabase(root + "/" + folder, password);
    return root + "/" + folder;
  }
  void makeDatabase(const QString &dir, const QString &password = {}) const {
    QDir().mkpath(dir);
    const ToolRun made =
        password.isEmpty()
            ? runTool("certutil", {"-N", "--empty-password", "-d", "sql:" + dir})
            : runTool("certutil", {"-N", "-d", "sql:" + dir, "-f", cli.secret("db", password)});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  }
  QString chromeDb() const { return home.file(".pki/nssdb"); }

  // certutil -L: nickname → trust attributes.
  QMap<QString, QString> listed(const QString &dir) const {
    QMap<QString, QString> certs;
    const ToolRun run = runTool("certutil", {"-L", "-d", "sql:" + dir});
    // certutil prints four lines of heading before the first certificate.
    for (const QString &line : run.out.split('\n').mid(4)) {
      const QString trimmed = line.trimmed();
      // Nicknames can hold spaces, so the last space is the border: "another name   u,u,u" gives
      // "another name" and "u,u,u". Certificates that share a nickname become one entry.
      const qsizetype gap = trimmed.lastIndexOf(' ');
      if (gap > 0) certs.insert(trimmed.left(gap).trimmed(), trimmed.mid(gap + 1));
    }
    return certs;
  }
  // certutil -K: the lines naming private keys.
  QStringList keys(const QString &dir, const QString &password = {}) const {
    QStringList args{"-K", "-d", "sql:" + dir};
    if (!password.isEmpty()) args << "-f" << cli.secret("db", password);
    QStringList lines;
    for (const QString &line : runTool("certutil", args).out.split('\n')) {
      // Key lines start with a number in angle brackets; the heading does not.
      if (line.startsWith('<')) lines << line;
    }
    return lines;
  }
  // "nss=<path> status=<status>" lines → path → status.
  static QMap<QString, QString> statuses(const QString &out) {
    QMap<QString, QString> map;
    for (const QString &line : out.split('\n')) {
      if (!line.startsWith("nss=")) continue;
      // "nss=/h/db status=locked" gives "/h/db" and "locked"; a path printed twice keeps its last
      // status.
      map.insert(line.section(" status=", 0, 0).mid(4), line.section(" status=", 1));
    }
    return map;
  }

  DevGatewayProcess gateway;
  TempHome home;
  FakeBrowsers browsers;
  // Built from home and gateway, so it is declared after both: members are initialised in order of
  // declaration.
  CliRunner cli{home, &gateway};
  const QString pfx = home.file("Desktop/VARO/mine.pfx");
  QString cn;
  QByteArray pfxHash;

 private:
  QMap<QString, QStringList> profiles_;  // profiles.ini folder → its sections
};
