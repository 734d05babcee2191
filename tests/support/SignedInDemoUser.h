#pragma once

#include <QString>
#include <cstdint>
#include <string>

class DevGatewayProcess;
class GatewaySettings;
class VAROLib;

// The development gateway's demo user signed in on a gateway client, for tests that start where
// a user has signed in. Signing in points the given settings at the gateway.
// Steps answer with an empty string or what failed, for ASSERT_EQ(step, "") or QVERIFY2.
class SignedInDemoUser {
 public:
  SignedInDemoUser(const DevGatewayProcess &gateway, GatewaySettings &settings, VAROLib &lib);
  SignedInDemoUser(const SignedInDemoUser &) = delete;
  SignedInDemoUser &operator=(const SignedInDemoUser &) = delete;

  // Signs in and reads the certificate name.
  std::string signIn();
  // Applies for a certificate, saves it to pfxPath under password and activates it there.
  std::string issueAndSave(const QString &pfxPath, const QString &password);

  const QString &cn() const { return cn_; }
  int32_t certId() const { return certId_; }

 private:
  const DevGatewayProcess &gateway_;
  GatewaySettings &settings_;
  VAROLib &lib_;
  QString cn_;
  int32_t certId_ = 0;
};
