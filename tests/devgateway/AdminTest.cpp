/*
 * Runs the development gateway's program as a separate process and judges it by exit code, output
 * and the files it leaves. A helper feeds standard input and collects the result of commands that
 * end by themselves; the SIGTERM test drives its own process, since it must act while the gateway
 * serves. The first test shares the fixture's data folder, so the user it adds can sign in there.
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "DevGatewayFixture.h"
#include "support/OpensslCli.h"

namespace {
struct GatewayRun {
  int exitCode = -1;
  QByteArray out, err;
};

GatewayRun runGateway(const QStringList &args, const QByteArray &input = {}) {
  QProcess p;
  p.start(DevGatewayProcess::binary(), args);
  p.write(input);
  // Closing the channel gives the command an end of input, so a missing line cannot leave it
  // waiting.
  p.closeWriteChannel();
  p.waitForFinished(60000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
          p.readAllStandardError()};
}
}  // namespace

TEST_F(DevGatewayTest, AddUserTakesSecretsFromStdinAndChecksItsInput) {
  const QString id = validIdentityNumber(424242);
  const QStringList base{"add-user", "--data", gateway().dataDir(), "--birthday", "19700101"};
  struct Case {
    const char *what;
    QStringList extra;
    QByteArray stdinText;
    bool ok;
  } cases[] = {
      {"bad check digit",
       {"--id", id.left(9) + QString::number((id.right(1).toInt() + 1) % 10)},
       "pw\n1234\n",
       false},
      {"PIN missing", {"--id", id}, "only-a-password\n", false},
      {"good", {"--id", id}, "secret pw\n246810\n", true},
      {"twice", {"--id", id}, "secret pw\n246810\n", false},
  };
  // The order matters, since all cases share one data folder: "twice" fails only because "good"
  // has already added the same identity number.
  for (const Case &c : cases) {
    const GatewayRun run = runGateway(base + c.extra, c.stdinText);
    EXPECT_EQ(run.exitCode == 0, c.ok) << c.what << ": " << run.err.toStdString();
  }
  QByteArray listing;
  ASSERT_EQ(gateway().admin({"list-users"}, &listing), 0);
  EXPECT_TRUE(listing.contains((id + "\t" + id + "-00\t10\t0\t0").toUtf8()))
      << listing.toStdString();
  EXPECT_FALSE(listing.contains("secret pw"));
  // Signing in shows that the first input line was stored as the password, including its space.
  GatewayTestClient client(settings);
  EXPECT_EQ(client.signIn(id, "secret pw").code(), "0");
}

TEST(DevGatewayFolder, ResetRemovesOnlyItsOwnFilesAndForeignFoldersAreRefused) {
  QTemporaryDir dir;
  const QString data = dir.path() + "/data";
  ASSERT_EQ(runGateway({"list-users", "--data", data}).exitCode, 0);  // creates the folder
  EXPECT_TRUE(QFileInfo::exists(data + "/gateway.db"));
  writeFile(data + "/notes.txt", "mine");
  ASSERT_EQ(runGateway({"reset", "--data", data}).exitCode, 0);
  EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"notes.txt"});

  // Now a folder with somebody else's file: neither used nor reset.
  EXPECT_NE(runGateway({"serve", "--listen", "127.0.0.1:0", "--data", data}).exitCode, 0);
  // Reset accepted this folder a moment ago despite notes.txt; since then gateway.db and the
  // gateway's other files are gone.
  EXPECT_NE(runGateway({"reset", "--data", data}).exitCode, 0);
  EXPECT_TRUE(QFileInfo::exists(data + "/notes.txt"));
}

TEST(DevGatewayProcessTest, SigtermEndsServingCleanly) {
  QTemporaryDir dir;
  QProcess p;
  p.start(DevGatewayProcess::binary(),
          {"serve", "--listen", "127.0.0.1:0", "--data", dir.path() + "/d"});
  QByteArray out;
  while (!out.contains("VARO_CA_FILE=") && p.waitForReadyRead(60000))
    out += p.readAllStandardOutput();
  ASSERT_TRUE(out.contains("VARO_CA_FILE="));
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(10000));
  // Qt reports a process killed by a signal as CrashExit, so this needs the gateway to handle
  // SIGTERM and exit by itself.
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}
