#pragma once

#include <QString>
#include <optional>

// What the client remembers between runs: the last identity number that signed in and, for
// each identity number, the certificate file it used last. Never a password.
class RememberedValues {
 public:
  static std::optional<QString> lastIdno();
  static void setLastIdno(const QString &idno);
  // The file remembered for the identity number, only while it still exists.
  static std::optional<QString> pfxFilePath(const QString &idno);
  static void setPfxFilePath(const QString &idno, const QString &path);
};
