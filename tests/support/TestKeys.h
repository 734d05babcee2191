#pragma once

#include <QString>

// Key material made once per test program with the openssl command line: a TLS test CA with a
// server certificate for 127.0.0.1 and localhost, and the gateway's message key pair.
struct TestKeys {
  QString folder;
  QString caCert;      // trust anchor of the TLS test CA
  QString serverCert;  // for 127.0.0.1 and localhost
  QString serverKey;
  QString gatewayPrivate;  // the gateway's message key (PEM, PKCS#8)
  QString gatewayPublic;   // its public half (PEM SubjectPublicKeyInfo)

  static const TestKeys &get();
};
