// varo-cli end to end against the development gateway.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include "CliRunner.h"
#include "support/ChildProcess.h"

namespace {
// Runs varo-cli as a child process and checks what a caller sees: exit codes, messages, the log
// file and how the process shields itself. Tests on the fixture share one development gateway for
// the whole suite, while each gets its own temporary home and runner. The process test needs no
// gateway, and the version test starts its own with other options. In these tests a faulty command
// line exits with 2 and a refused or failed operation with 1, often with an error code in
// parentheses ending the message.
const QString kPfxPassword = "Abcd1234!x";

class Cli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gateway = new DevGatewayProcess(); }
  static void TearDownTestSuite() {
    delete gateway;
    gateway = nullptr;
  }
  // A fatal failure here makes GoogleTest skip the test body, so no test runs against a gateway
  // that did not start.
  void SetUp() override { ASSERT_TRUE(gateway->started()); }

  QStringList signIn() const {
    return {"--id", gateway->demoId().toLower() + " ", "--password-file",
            cli.secret("login", gateway->demoPassword())};
  }
  CliRun apply(const QString &out) const {
    return cli.run(QStringList{"apply"} + signIn() +
                   QStringList{"--pin-file", cli.secret("pin", gateway->demoPin()), "--birthday",
                               gateway->demoBirthday(), "--pfx-password-file",
                               cli.secret("pfx", kPfxPassword), "--out", out,
                               "--accept-agreement"});
  }

  // Shared by the suite, so whatever a test changes in the gateway stays for the tests after it.
  static inline DevGatewayProcess *gateway = nullptr;
  TempHome home;
  // Must stay below home, because the runner keeps a reference to it. The gateway pointer is
  // copied here, which works because SetUpTestSuite runs before any fixture object is built.
  CliRunner cli{home, gateway};
};

TEST_F(Cli, UsageErrorsExitTwoBeforeAnyRequest) {
  // With a null gateway the runner removes VARO_GATEWAY_URL and sets no key or CA file, so the
  // shared gateway plays no part in these results.
  const CliRunner offline(home, nullptr);
  struct Case {
    QStringList args;
    const char *why;
  } cases[] = {
      {{"frobnicate"}, "unknown command"},
      {{"status", "--id", "A1", "--bogus"}, "unknown flag"},
      {{"status", "--id", "A1"}, "missing secret without a terminal"},
      {{"info", "--pfx-password-file", "/dev/null"}, "missing --pfx"},
      {{"apply", "--id", "A1", "--password-file", "-", "--pin-file", "-", "--birthday", "19800101",
        "--pfx-password-file", "/dev/null", "--accept-agreement"},
       "two secrets from stdin"},
      {{"apply", "--id", "A1", "--password-file", "/dev/null", "--pin-file", "/dev/null",
        "--birthday", "1980-01-01", "--pfx-password-file", "/dev/null", "--accept-agreement"},
       "bad birthday"},
      {{"renew", "--id", "A1", "--password-file", "/dev/null", "--pfx-password-file", "/dev/null"},
       "agreement not accepted"},
      {{"info", "--pfx", "x.pfx", "--pfx-password-file", "/dev/zero"},
       "endless password file, never read whole"},
      {{"info", "--pfx", "x.pfx", "--pfx-password-file", "/tmp"}, "folder as password file"},
  };
  for (const Case &c : cases) {
    // Standard input is an empty, closed pipe and not a terminal, so a missing secret cannot be
    // prompted for.
    const CliRun r = offline.run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.why;
    EXPECT_TRUE(r.err.startsWith("varo-cli: ")) << c.why;
    EXPECT_TRUE(r.out.isEmpty()) << c.why;
  }
}

TEST_F(Cli, HelpForProgramAndEachCommand) {
  EXPECT_EQ(cli.run({"--help"}).exitCode, 0);
  for (const char *command :
       {"check-version", "status", "apply", "renew", "show", "info", "passwd", "agreement"}) {
    // No other option is given, so help has to come before the check for required ones: info
    // without --pfx would otherwise exit with 2.
    const CliRun r = cli.run({command, "--help"});
    EXPECT_EQ(r.exitCode, 0) << command;
    EXPECT_TRUE(r.out.contains("--help")) << command;
  }
}

TEST_F(Cli, CheckVersionAndGatewayDown) {
  const CliRun ok = cli.run({"check-version"});
  EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
  EXPECT_EQ(fields(ok.out).value("version"), "1.0");
  // The option has to win over the VARO_GATEWAY_URL the runner sets. Port 1 on the loopback
  // address normally has no listener, so the connection fails quickly.
  const CliRun down = cli.run({"--gateway", "https://127.0.0.1:1/KVETH/api/", "check-version"});
  EXPECT_EQ(down.exitCode, 1);
  EXPECT_TRUE(down.err.contains("版本檢核失敗")) << down.err.toStdString();
  EXPECT_TRUE(down.err.trimmed().endsWith("(53701)"));
}

// The log holds what the user did and the gateway's replies: owner-only, also when the file
// existed before with a wider mode.
TEST_F(Cli, LogFileIsOwnerOnly) {
  QFile earlier(cli.logPath());
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.close();
  // Set explicitly, since the mode at creation depends on the umask. Qt writes permissions as hex
  // digits, so 0x0644 is the usual 0644.
  earlier.setPermissions(QFileDevice::Permissions(0x0644));
  ASSERT_EQ(cli.run({"check-version"}).exitCode, 0);
  EXPECT_GT(QFileInfo(cli.logPath()).size(), 0);
  // The mask drops Qt's separate owner digit (0x7000), which is reported beside the user digit and
  // would make the comparison fail.
  EXPECT_EQ(QFile::permissions(cli.logPath()) & 0x0777, QFileDevice::Permissions(0x0600));
  // The second run has to create the log itself, which covers the mode at creation as well as the
  // tightening of an existing file.
  QFile::remove(cli.logPath());
  ASSERT_EQ(cli.run({"check-version"}).exitCode, 0);
  EXPECT_EQ(QFile::permissions(cli.logPath()) & 0x0777, QFileDevice::Permissions(0x0600));
}

// While varo-cli waits for a secret its memory is closed to the user's other processes
// (not dumpable) and a crash writes no core.
TEST(CliProcess, NotDumpableAndNoCores) {
  // Both run without capabilities, as a user's processes do, so that only dumpability decides.
  QProcess waiting;
  waiting.setChildProcessModifier(ChildProcess::dropCapabilityBounds);
  // The "-" reads the password from standard input, which stays open, so the process is still
  // waiting while it is examined.
  waiting.start(VARO_CLI_PATH, {"info", "--pfx", "x.pfx", "--pfx-password-file", "-"});
  ASSERT_TRUE(waiting.waitForStarted());
  QProcess plain;  // the same kind of access to an ordinary process is granted
  plain.setChildProcessModifier(ChildProcess::dropCapabilityBounds);
  plain.start("cat", {});
  ASSERT_TRUE(plain.waitForStarted());
  // The probe runs in a child because dropped capabilities could not be regained by the test
  // process. It yields 1 if the environment could be opened, else 0; Linux refuses that for a
  // process that is not dumpable.
  const auto readableWithoutPrivileges = [](qint64 pid) {
    return ChildProcess::run([pid] {
      ChildProcess::dropCapabilities();
      QFile environ(QString("/proc/%1/environ").arg(pid));
      return environ.open(QIODevice::ReadOnly) ? 1 : 0;
    });
  };
  // main() closes the process in its first lines; wait for them however busy the machine is.
  QDeadlineTimer deadline(10000);
  // This loop only waits. If the deadline passes first, the expectation after it reports the
  // failure.
  while (readableWithoutPrivileges(waiting.processId()) != 0 && !deadline.hasExpired()) {
    QThread::msleep(20);
  }
  EXPECT_EQ(readableWithoutPrivileges(waiting.processId()), 0);
  // Shows that the probe can succeed at all; without it, a probe that fails for every process
  // would pass the check above.
  EXPECT_EQ(readableWithoutPrivileges(plain.processId()), 1);
  QFile limits(QString("/proc/%1/limits").arg(waiting.processId()));
  ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
  // The two zeros are the soft and the hard limit. With the hard one at 0 as well, an unprivileged
  // process cannot raise the limit again.
  EXPECT_TRUE(QString::fromLatin1(limits.readAll())
                  .contains(QRegularExpression("Max core file size +0 +0 ")));
  for (QProcess *process : {&waiting, &plain}) {
    process->closeWriteChannel();
    process->waitForFinished(10000);
  }
}

TEST_F(Cli, WrongSignInPasswordShowsGatewayMessage) {
  const CliRun r = cli.run({"status", "--id", gateway->demoId(), "--password-file",
                            cli.secret("bad", "not-the-password")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.trimmed().endsWith("(53907)")) << r.err.toStdString();
  EXPECT_TRUE(
      r.err.contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]")));  // the gateway's Chinese text
}

TEST_F(Cli, InfoAndPasswdRefuseBadFiles) {
  const QString junk = home.file("junk.pfx");
  QFile f(junk);
  f.open(QIODevice::WriteOnly);
  f.write("not a pkcs12 file");
  f.close();
  const CliRun r = cli.run({"info", "--pfx", junk, "--pfx-password-file", cli.secret("p", "x")});
  EXPECT_EQ(r.exitCode, 1);
  // Not the code for a wrong password: the flow tests expect 52303 for that.
  EXPECT_TRUE(r.err.trimmed().endsWith("(52301)")) << r.err.toStdString();
  const CliRun p =
      cli.run({"passwd", "--pfx", home.file("missing.pfx"), "--old-pfx-password-file",
               cli.secret("o", "x"), "--pfx-password-file", cli.secret("n", kPfxPassword)});
  EXPECT_EQ(p.exitCode, 1);
  EXPECT_TRUE(p.err.contains("無法讀取憑證")) << p.err.toStdString();

  // Files no certificate file could be are refused unread: endless or over the size bound.
  const QString huge = home.file("huge.pfx");
  QFile big(huge);
  big.open(QIODevice::WriteOnly);
  // 100 << 20 is 104857600 bytes (100 MiB), set by resizing so that no data has to be written.
  big.resize(100 << 20);
  big.close();
  // /dev/zero reports a size of 0, so a check of the reported size alone would let it through; the
  // large file covers the opposite case.
  for (const QString &path : {QString("/dev/zero"), huge}) {
    const CliRun refused =
        cli.run({"info", "--pfx", path, "--pfx-password-file", cli.secret("p", "x")});
    EXPECT_TRUE(refused.err.trimmed().endsWith("(52301)")) << refused.err.toStdString();
  }
}

TEST_F(Cli, AgreementPrintsPlainText) {
  const CliRun r = cli.run({"agreement"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.contains("約定條款"));
  // A single "<" anywhere fails this, even one that belongs to the wording.
  EXPECT_FALSE(r.out.contains("<"));
}
}  // namespace

namespace {
TEST(CliVersion, RefusedVersionDownloadsNothing) {
  TempHome home;
  // A gateway of its own, since the accepted version is fixed when the process starts and the
  // shared one has to go on accepting the client.
  DevGatewayProcess gateway({"--accept-versions", "2.0"});
  ASSERT_TRUE(gateway.started());
  const CliRun r = CliRunner(home, &gateway).run({"check-version"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("版本過舊")) << r.err.toStdString();
  EXPECT_TRUE(r.err.trimmed().endsWith("(53705)"));
  // The home is new, so a Downloads folder in it could only come from this run.
  EXPECT_FALSE(QFileInfo::exists(home.path() + "/Downloads"));
}
}  // namespace
