#pragma once

#include <QString>
#include <cstdint>
#include <string>

class DevGatewayProcess;
class VAROLib;

// The development gateway's demo user signed in on a gateway client, for tests that start where
// a user has signed in. The gateway settings point at the gateway while this object lives.
// Steps answer with an empty string or what failed, for ASSERT_EQ(step, "") or QVERIFY2.
class SignedInDemoUser {
 public:
  SignedInDemoUser(const DevGatewayProcess &gateway, VAROLib &lib);
  ~SignedInDemoUser();  // settings back to their defaults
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
  VAROLib &lib_;
  QString cn_;
  int32_t certId_ = 0;
};
