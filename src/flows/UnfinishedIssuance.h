#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class SystemLog;

// What to tell the user when the gateway has issued a certificate but a later step failed:
// what is left, and that running the application (or renewal) again finishes it.
class UnfinishedIssuance {
 public:
  enum class Flow { Apply, Renew };

  // The certificate file could not be written, so nothing was activated either.
  static QString saveFailed(Flow flow, int32_t code);
  // The file is saved but the gateway was not told that it is in use.
  static QString activationFailed(Flow flow, const QString &path, int32_t code);

  // Where the certificate of the user's unfinished issuance is being saved, remembered in the
  // private working folder from the first save attempt until the gateway has activated it, so
  // that running the application or renewal again saves to the same file.
  static void rememberPath(const SystemLog &log, const QString &cn, const QString &path);
  static std::optional<QString> rememberedPath(const QString &cn);
  // The same for the user a certificate was issued to (its subject's common name).
  static std::optional<QString> rememberedPathFor(const QString &b64Cert);
  static void forget(const QString &cn);
  static QString noteFileOf(const QString &cn);
};
