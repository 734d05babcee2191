#pragma once

#include <QString>

#include "gateway/VAROLib.h"

// A gateway command's frame: version check and sign-in when opened, sign-out when it ends
// (also after a failure, once signed in).
class GatewaySession {
 public:
  explicit GatewaySession(VAROLib &lib) : lib_(lib) {}
  ~GatewaySession();
  GatewaySession(const GatewaySession &) = delete;
  GatewaySession &operator=(const GatewaySession &) = delete;

  // Prints the failure and returns false when the version or the sign-in fails.
  bool open(const QString &id, const QString &password);
  // The function status; prints the failure and returns false when it cannot be read.
  bool fnStatus(QString *status, int32_t *certCount, int32_t *effectCertCount);

  // open, then the function status.
  bool openWithStatus(const QString &id, const QString &password, QString *status);

  // The version check alone, as check-version runs it: 0 or the failing code, message printed.
  static int checkVersion(VAROLib &lib);

 private:
  VAROLib &lib_;
  bool signedIn_ = false;
};
