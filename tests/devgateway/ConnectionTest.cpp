// The gateway's connections: hostile crowds, time-outs, refusals before the body, and one kept
// connection per command of the command-line client.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include "cli/CliRunner.h"
#include "common/HttpSession.h"
#include "support/DevGatewayProcess.h"
#include "support/TempHome.h"

namespace {
struct ScriptRun {
  int exitCode = -1;
  QString out;
};

// tests/devgateway/hostile_clients.py MODE PORT CA_FILE ARGS (its checks are its exit code).
ScriptRun hostileClients(const DevGatewayProcess &gateway, const QString &mode,
                         const QStringList &args = {}) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("python3", QStringList{VARO_SOURCE_DIR "/tests/devgateway/hostile_clients.py", mode,
                                 QString::number(QUrl(gateway.url()).port()), gateway.caFile()} +
                         args);
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAll())};
}

// Connections the gateway has accepted so far, as its log counts them.
int acceptedConnections(const DevGatewayProcess &gateway) {
  static const QRegularExpression line(QStringLiteral("connection (\\d+) from"));
  int last = 0;
  for (auto it = line.globalMatch(QString::fromUtf8(gateway.serverLog())); it.hasNext();)
    last = it.next().captured(1).toInt();
  return last;
}

// Gateways with the serve options at hand, all on one data folder (its keys are made once).
class GatewayConnections : public ::testing::Test {
 protected:
  static std::unique_ptr<DevGatewayProcess> start(const QStringList &serveArgs = {}) {
    static QTemporaryDir folder;
    return std::make_unique<DevGatewayProcess>(serveArgs, folder.path() + "/gateway");
  }
};
}  // namespace

// A real client from the same address as 200 half-open handshakes, while 600 idle TLS
// connections from ten other addresses are held (time-outs long enough that none ends on its
// own): each of its requests is answered within 1 s, and no idle connection was closed for it.
TEST_F(GatewayConnections, RealClientIsServedWhileACrowdHoldsConnections) {
  const auto started = start({"--connection-idle", "120", "--handshake-timeout", "120"});
  const DevGatewayProcess &gateway = *started;
  ASSERT_TRUE(gateway.started());
  const ScriptRun run = hostileClients(gateway, "crowd");
  EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
}

// Each kind of waiting connection ends at its own time-out, without a thread sleeping on it.
TEST_F(GatewayConnections, SilentHalfOpenAndIdleConnectionsEndAtTheirTimeOuts) {
  const auto started = start({"--handshake-timeout", "0.5", "--connection-idle", "1.5"});
  const DevGatewayProcess &gateway = *started;
  ASSERT_TRUE(gateway.started());
  const ScriptRun run = hostileClients(gateway, "timeouts", {"0.5", "1.5"});
  EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
}

// A body announced over the limit is refused before it is read, not at the request time-out.
TEST_F(GatewayConnections, OversizedBodyIsRefusedAtOnce) {
  const auto started = start({"--request-timeout", "60"});
  const DevGatewayProcess &gateway = *started;
  ASSERT_TRUE(gateway.started());
  const ScriptRun run = hostileClients(gateway, "oversize");
  EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
}

// A session that outlives many idle closes by the gateway: each request after a pause longer
// than the idle time-out finds its kept connection closed and goes out again on a new one,
// however many times that has happened before (libcurl gave up for good after the fifth).
TEST_F(GatewayConnections, KeptConnectionClosedWhileIdleIsReopenedEveryTime) {
  const auto started = start({"--connection-idle", "0.2"});
  const DevGatewayProcess &gateway = *started;
  ASSERT_TRUE(gateway.started());
  HttpSession session(gateway.caFile());
  HttpSession::Request request;
  request.url = (gateway.url() + "iAmAlive").toUtf8();
  request.post = true;
  request.body = "version=1";
  request.timeoutSeconds = 20;
  const int before = acceptedConnections(gateway);
  constexpr int kRequests = 9;
  for (int i = 0; i < kRequests; ++i) {
    if (i > 0) QThread::msleep(400);
    Failure why;
    const auto reply = session.send(request, &why);
    EXPECT_TRUE(reply && !reply->isEmpty())
        << "request " << i << ": cause " << int(why.cause) << " " << why.subject.toStdString();
  }
  EXPECT_EQ(QString::fromUtf8(gateway.serverLog()).count("iAmAlive"), kRequests);
  EXPECT_EQ(acceptedConnections(gateway) - before, kRequests);
}

// status, apply and renew each keep one connection for all their requests.
TEST_F(GatewayConnections, EachCommandOfTheCliUsesOneConnection) {
  const auto started = start();
  const DevGatewayProcess &gateway = *started;
  ASSERT_TRUE(gateway.started());
  TempHome home;
  const CliRunner cli(home, &gateway);
  const QString pfx = home.file("cert.pfx");
  const auto connectionsOf = [&](const QStringList &args) {
    const int before = acceptedConnections(gateway);
    const CliRun run = cli.run(args);
    EXPECT_EQ(run.exitCode, 0) << args.value(0).toStdString() << ": " << run.err.toStdString();
    return acceptedConnections(gateway) - before;
  };
  EXPECT_EQ(connectionsOf(QStringList{"status"} + cli.demoSignIn()), 1);
  EXPECT_EQ(connectionsOf(QStringList{"apply"} + cli.demoSignIn() +
                          QStringList{"--pin-file", cli.secret("pin", gateway.demoPin()),
                                      "--birthday", gateway.demoBirthday(), "--pfx-password-file",
                                      cli.secret("pfx", "Abcd1234!x"), "--out", pfx,
                                      "--accept-agreement"}),
            1);
  ASSERT_EQ(gateway.admin({"renewal-window", "--id", gateway.demoId()}), 0);
  EXPECT_EQ(connectionsOf(QStringList{"renew"} + cli.demoSignIn() +
                          QStringList{"--old-pfx", pfx, "--old-pfx-password-file",
                                      cli.secret("old", "Abcd1234!x"), "--pfx-password-file",
                                      cli.secret("new", "Wxyz5678#q"), "--accept-agreement"}),
            1);
}
