#pragma once

#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>

// The certificate-file password policy the gateway configures, shared by the save and
// change-password dialogs and the command-line client.
struct PasswordPolicy {
  int32_t pfxPwdMinLen = 0;
  int32_t pfxPwdMaxLen = 0;
  bool pfxPwdDigit = false;
  bool pfxPwdUCAlpha = false;
  bool pfxPwdLCAlpha = false;
  bool pfxPwdPunctuation = false;
  std::optional<QString> promptMsg;

  static PasswordPolicy fromConfig(const std::optional<QMap<QString, QString>> &svrCfg);
  // The message of the first policy rule the password breaks, or none.
  std::optional<QString> violation(const QString &password) const;
};

// The save dialog's rules: path, password, confirmation, then the policy.
std::optional<QString> savePasswordViolation(const QString &fullPath, const QString &password,
                                             const QString &confirmation,
                                             const PasswordPolicy &policy);
// The change-password dialog's rules before the change: path, confirmation, then the policy.
std::optional<QString> changePasswordViolation(const QString &pfxFilePath,
                                               const QString &newPassword,
                                               const QString &confirmation,
                                               const PasswordPolicy &policy);
// The change-password dialog's message for a failed change.
QString changePasswordFailure(int32_t result);
