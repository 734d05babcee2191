// End to end in a real browser: after varo-cli deploy, headless Chromium (reading the
// temporary home's ~/.pki/nssdb) presents the certificate to a server that requires one.
#include <unistd.h>

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "NssFixture.h"

namespace {
const QString kPolicyDir = QStringLiteral("/etc/chromium/policies/managed");

// A managed policy that picks the client certificate for the server without asking, removed
// when the test ends.
class AutoSelectPolicy {
 public:
  explicit AutoSelectPolicy(const QString &origin)
      : path_(kPolicyDir + QStringLiteral("/varo-test-%1.json").arg(::getpid())) {
    QDir().mkpath(kPolicyDir);
    writeFile(path_, QStringLiteral("{\"AutoSelectCertificateForUrls\": "
                                    "[\"{\\\"pattern\\\":\\\"%1\\\",\\\"filter\\\":{}}\"]}\n")
                         .arg(origin)
                         .toUtf8());
  }
  ~AutoSelectPolicy() { QFile::remove(path_); }
  AutoSelectPolicy(const AutoSelectPolicy &) = delete;
  AutoSelectPolicy &operator=(const AutoSelectPolicy &) = delete;

 private:
  QString path_;
};

// `openssl s_server -Verify 1 -www` on a free loopback port: it refuses a client without a
// certificate and otherwise answers with a page describing the session and that certificate.
class ClientCertServer {
 public:
  ClientCertServer(const QString &dir, const QString &clientCaFile) {
    const auto made =
        runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "/server.key",
                    "-out", dir + "/server.pem", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                    "subjectAltName=IP:127.0.0.1"});
    if (!made.ok()) return;
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start("openssl",
                   {"s_server", "-accept", "127.0.0.1:0", "-cert", dir + "/server.pem", "-key",
                    dir + "/server.key", "-CAfile", clientCaFile, "-Verify", "1", "-www"});
    static const QRegularExpression accept(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray seen;
    QDeadlineTimer deadline(15000);
    while (port_ == 0 && !deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
      process_.waitForReadyRead(200);
      seen += process_.readAll();
      const auto match = accept.match(QString::fromLatin1(seen));
      if (match.hasMatch()) port_ = match.captured(1).toInt();
    }
  }
  ~ClientCertServer() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  ClientCertServer(const ClientCertServer &) = delete;
  ClientCertServer &operator=(const ClientCertServer &) = delete;

  int port() const { return port_; }
  QString origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(port_); }

 private:
  QProcess process_;
  int port_ = 0;
};

// The page Chromium gets for the address, with the temporary home (and its NSS database).
QString chromiumDom(const QString &chromium, const QString &home, const QString &url) {
  QTemporaryDir profile;
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  process.setProcessEnvironment(env);
  process.start(chromium,
                {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile.path(),
                 // The test server's own certificate is self-signed.
                 "--ignore-certificate-errors", "--dump-dom", url});
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished(5000);
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The serial as s_server writes it: lower case, no leading zeros.
QString hexSerialOf(const QString &p12, const QString &password) {
  const auto leaf = runOpenssl(
      {"pkcs12", "-legacy", "-in", p12, "-passin", "pass:" + password, "-nokeys", "-clcerts"});
  QString hexSerial = QString::fromLatin1(
      runOpenssl({"x509", "-noout", "-serial"}, leaf.out).out.trimmed().mid(7).toLower());
  while (hexSerial.startsWith('0')) hexSerial.remove(0, 1);
  return hexSerial;
}

class NssChromium : public NssFixture {
 protected:
  void SetUp() override {
    chromium = QStandardPaths::findExecutable("chromium");
    if (chromium.isEmpty())
      GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it)";
    if (::geteuid() != 0) {
      GTEST_SKIP() << "the Chromium policy that selects the certificate goes to " +
                          kPolicyDir.toStdString() + ", which needs root";
    }
    NssFixture::SetUp();
  }
  CliRun deployToChrome(const QString &file) const {
    return cli.run(QStringList{"deploy"} + signIn() +
                   QStringList{"--pfx", file, "--pfx-password-file",
                               cli.secret("deploy", kPfxPassword), "--browser", "Chrome"});
  }
  // The page of a server that asks for certificates of the file's issuing chain, as Chromium
  // gets it from the temporary home.
  QString presentedTo() const {
    const auto chain = runOpenssl({"pkcs12", "-legacy", "-in", pfx, "-passin",
                                   "pass:" + QString(kPfxPassword), "-nokeys", "-cacerts"});
    if (!chain.ok()) return "no chain";
    QTemporaryDir serverDir;
    ClientCertServer server(serverDir.path(),
                            writeFile(serverDir.path() + "/chain.pem", chain.out));
    if (server.port() == 0) return "no server";
    const AutoSelectPolicy policy(server.origin());
    return chromiumDom(chromium, home.path(), server.origin() + "/");
  }

  QString chromium;
};

TEST_F(NssChromium, ChromiumPresentsTheDeployedCertificate) {
  const CliRun deployed = deployToChrome(pfx);
  ASSERT_EQ(deployed.exitCode, 0) << deployed.err.toStdString();
  ASSERT_TRUE(deployed.out.contains("status=imported")) << deployed.out.toStdString();

  const QString dom = presentedTo();
  EXPECT_TRUE(dom.contains("Client certificate")) << dom.left(2000).toStdString();
  EXPECT_TRUE(dom.contains("CN=" + cn)) << dom.left(2000).toStdString();
  const QString hexSerial = hexSerialOf(pfx, kPfxPassword);
  EXPECT_TRUE(dom.contains("(0x" + hexSerial + ")")) << hexSerial.toStdString();
}

// After a renewal the browser, choosing by itself, presents the new certificate: the old one
// is no longer there to be chosen.
TEST_F(NssChromium, ChromiumPresentsTheRenewedCertificate) {
  ASSERT_EQ(deployToChrome(pfx).exitCode, 0);
  QThread::msleep(1100);  // validity times are whole seconds: the renewal starts later
  ASSERT_EQ(gateway.admin({"renewal-window", "--id", gateway.demoId()}), 0);
  const QString renewed = home.file("Desktop/VARO/renewed.pfx");
  const CliRun renewal =
      cli.run(QStringList{"renew"} + signIn() +
              QStringList{"--old-pfx", pfx, "--old-pfx-password-file",
                          cli.secret("old", kPfxPassword), "--pfx-password-file",
                          cli.secret("new", kPfxPassword), "--out", renewed, "--accept-agreement"});
  ASSERT_EQ(renewal.exitCode, 0) << renewal.err.toStdString();
  EXPECT_TRUE(renewal.out.contains("nss=" + chromeDb() + " status=replaced"))
      << renewal.out.toStdString();
  const CliRun deployed = deployToChrome(renewed);
  ASSERT_EQ(deployed.exitCode, 0) << deployed.err.toStdString();

  const QString dom = presentedTo();
  const QString oldSerial = hexSerialOf(pfx, kPfxPassword);
  const QString newSerial = hexSerialOf(renewed, kPfxPassword);
  ASSERT_NE(oldSerial, newSerial);
  EXPECT_TRUE(dom.contains("(0x" + newSerial + ")")) << dom.left(2000).toStdString();
  EXPECT_FALSE(dom.contains("(0x" + oldSerial + ")"));
}
}  // namespace
