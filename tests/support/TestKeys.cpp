/*
 * Builds the test key material by a chain of openssl commands in a temporary folder and hands out
 * the file paths. The order matters: the CA and the server's request must exist before the server
 * certificate can be signed, and the gateway's private key before its public half is extracted. A
 * command that fails ends the program, so callers never see a half-made set.
 */
#include "support/TestKeys.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "support/OpensslCli.h"

namespace {
void check(const OpensslResult &result, const char *what) {
  if (!result.ok()) {
    qFatal("openssl failed (%s): %s", what, result.err.constData());
  }
}

TestKeys make() {
  static QTemporaryDir dir;  // lives until the program ends
  TestKeys keys;
  keys.folder = dir.path();
  const auto path = [&](const char *name) { return dir.path() + u'/' + QLatin1String(name); };
  keys.caCert = path("ca.pem");
  keys.serverCert = path("server.pem");
  keys.serverKey = path("server.key");
  keys.gatewayPrivate = path("gateway.key");
  keys.gatewayPublic = path("gateway.pub");
  const QString caKey = path("ca.key");
  const QString csr = path("server.csr");
  const QString ext = writeFile(path("server.ext"),
                                "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                "basicConstraints=CA:FALSE\n");
  check(runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out",
                    keys.caCert, "-days", "30", "-subj", "/CN=VARO Test TLS CA"}),
        "ca");
  check(runOpenssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", keys.serverKey, "-out", csr,
                    "-subj", "/CN=127.0.0.1"}),
        "server request");
  check(runOpenssl({"x509", "-req", "-in", csr, "-CA", keys.caCert, "-CAkey", caKey,
                    "-CAcreateserial", "-out", keys.serverCert, "-days", "30", "-extfile", ext}),
        "server certificate");
  check(runOpenssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                    keys.gatewayPrivate}),
        "gateway key");
  check(runOpenssl({"pkey", "-in", keys.gatewayPrivate, "-pubout", "-out", keys.gatewayPublic}),
        "gateway public key");
  return keys;
}
}  // namespace

const TestKeys &TestKeys::get() {
  // The static local runs make() on first use, once even when several threads ask.
  static const TestKeys keys = make();
  return keys;
}
