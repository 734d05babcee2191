// The client's TLS floor is its own: a TLS 1.1 server is refused even where the system's
// OpenSSL configuration allows TLS 1.0, and nothing is sent to it.
#include <gtest/gtest.h>

#include <QProcess>

#include "support/OpensslCli.h"
#include "support/TempHome.h"
#include "support/TestHttpsServer.h"
#include "support/TestKeys.h"

namespace {
const QByteArray kPermissiveConf =
    "openssl_conf = init\n"
    "[init]\nssl_conf = ssl\n"
    "[ssl]\nsystem_default = permissive\n"
    "[permissive]\nMinProtocol = TLSv1\nCipherString = DEFAULT@SECLEVEL=0\n";

struct ProcessRun {
  int exitCode = -1;
  QByteArray out;
};

ProcessRun runWith(const QString &conf, const QString &program, const QStringList &args) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("OPENSSL_CONF", conf);
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, args);
  process.closeWriteChannel();
  process.waitForFinished(60000);
  return {process.exitCode(), process.readAll()};
}

TEST(TlsFloor, Tls11ServerIsRefusedWhateverOpensslAllows) {
  TempHome home;
  TestHttpsServer server([](const TestHttpsServer::Request &) {
    return TestHttpsServer::Response{200, "reply", "text/plain"};
  });
  server.limitToTls11();
  const QString conf = writeFile(home.file("permissive.cnf"), kPermissiveConf);
  const QString ca = TestKeys::get().caCert;

  // Under this configuration a client that leaves the floor to OpenSSL speaks TLS 1.1.
  const ProcessRun control =
      runWith(conf, "openssl",
              {"s_client", "-connect", QString("127.0.0.1:%1").arg(server.port()), "-CAfile", ca,
               "-verify_return_error"});
  ASSERT_TRUE(control.out.contains("Protocol  : TLSv1.1")) << control.out.toStdString();
  const int handshakesBefore = server.handshakes();

  const ProcessRun cli = runWith(conf, VARO_CLI_PATH,
                                 {"--gateway", server.baseUrl(), "--gateway-key",
                                  TestKeys::get().gatewayPublic, "--ca-file", ca, "check-version"});
  EXPECT_NE(cli.exitCode, 0) << cli.out.toStdString();
  EXPECT_GT(server.handshakes(), handshakesBefore) << cli.out.toStdString();  // it did try
  EXPECT_TRUE(server.requests().empty());                                     // and sent nothing
}
}  // namespace
