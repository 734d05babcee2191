/*
 * Turns the gateway's configuration into password rules and gives the message of the first rule a
 * password breaks. fromConfig() fills the policy, and violation() checks length first and then the
 * kinds of characters. The save and change dialogs put their own path and confirmation checks
 * before it. A result of none means the password is accepted.
 */
#include "flows/PasswordPolicy.h"

#include "common/FailureCauseText.h"
#include "common/RegexText.h"
#include "common/ResultCodes.h"
#include "gateway/ReplyReader.h"

namespace {
// Exactly "Y" switches a rule on; "y", another text or a missing key leaves it off.
bool switchedOn(const std::optional<QMap<QString, QString>> &cfg, const char *key) {
  return cfg && cfg->value(QString::fromLatin1(key)) == QStringLiteral("Y");
}
// A missing key or a text without leading digits gives 0, which violation() reads as no limit; "12
// chars" gives 12.
int32_t number(const std::optional<QMap<QString, QString>> &cfg, const char *key) {
  return cfg ? ReplyReader::leadingInt(cfg->value(QString::fromLatin1(key))) : 0;
}
}  // namespace

PasswordPolicy PasswordPolicy::fromConfig(const std::optional<QMap<QString, QString>> &svrCfg) {
  PasswordPolicy policy;
  policy.pfxPwdMinLen = number(svrCfg, "pfx.pwd.minLen");
  policy.pfxPwdMaxLen = number(svrCfg, "pfx.pwd.maxLen");
  policy.pfxPwdDigit = switchedOn(svrCfg, "pfx.pwd.digit");
  policy.pfxPwdUCAlpha = switchedOn(svrCfg, "pfx.pwd.UCAlpha");
  policy.pfxPwdLCAlpha = switchedOn(svrCfg, "pfx.pwd.LCAlph");
  policy.pfxPwdPunctuation = switchedOn(svrCfg, "pfx.pwd.punctuation");
  // promptMsg stays none when the key is absent, which differs from a prompt configured as empty.
  if (svrCfg && svrCfg->contains(QStringLiteral("pfx.pwd.prompt"))) {
    policy.promptMsg = svrCfg->value(QStringLiteral("pfx.pwd.prompt"));
  }
  return policy;
}

std::optional<QString> PasswordPolicy::violation(const QString &password) const {
  // Length counts UTF-16 code units.
  if (pfxPwdMinLen > 0 && password.size() < pfxPwdMinLen) return QStringLiteral("密碼長度不足");
  // With a maximum of 12, a password of 12 units passes and one of 13 fails. A character outside
  // the Basic Multilingual Plane counts as two.
  if (pfxPwdMaxLen > 0 && password.size() > pfxPwdMaxLen) return QStringLiteral("密碼長度超過限制");
  // The row order decides which message appears: "abc" with the digit and upper-case rules both on
  // reports the missing digit. The last row accepts whatever is not an ASCII letter or digit, so a
  // space or a Chinese character counts as a symbol.
  const struct {
    bool on;
    const char *pattern;
    const char *message;
  } rules[] = {
      {pfxPwdDigit, "^.*[0-9]+.*$", "憑證檔密碼必需包含數字"},
      {pfxPwdUCAlpha, "^.*[A-Z]+.*$", "憑證檔密碼必需包含大寫英文字母"},
      {pfxPwdLCAlpha, "^.*[a-z]+.*$", "憑證檔密碼必需包含小寫英文字母"},
      {pfxPwdPunctuation, "^.*[^0-9a-zA-Z]+.*$", "憑證檔密碼必需包含特殊符號"},
  };
  for (const auto &rule : rules) {
    if (rule.on && !RegexText::match(password, QString::fromLatin1(rule.pattern))) {
      return QString::fromUtf8(rule.message);
    }
  }
  return std::nullopt;
}

std::optional<QString> savePasswordViolation(const QString &fullPath, const QString &password,
                                             const QString &confirmation,
                                             const PasswordPolicy &policy) {
  if (fullPath.isEmpty()) return QStringLiteral("憑證檔儲存路徑未指定!!");
  if (password.isEmpty()) return QStringLiteral("密碼空白!!");
  if (password != confirmation) return QStringLiteral("密碼與密碼確認值不同!!");
  return policy.violation(password);
}

std::optional<QString> changePasswordViolation(const QString &pfxFilePath,
                                               const QString &newPassword,
                                               const QString &confirmation,
                                               const PasswordPolicy &policy) {
  if (pfxFilePath.isEmpty()) return QStringLiteral("憑證儲存路徑未指定");
  if (newPassword != confirmation) return QStringLiteral("新密碼與新密碼確認不同");
  return policy.violation(newPassword);
}

// Chooses the message from the most specific reason to the least: a write failure's cause, an
// unreadable file, then the general text that mentions the old password.
QString changePasswordFailure(int32_t result) {
  // The file could not be rewritten: a wrong password is not the reason.
  if (const auto cause = FailureCauseText::causeOfCode(result)) {
    return QStringLiteral("密碼變更失敗，憑證檔維持原狀：%1")
        .arg(FailureCauseText::text({*cause, {}}));
  }
  if (result == rc::kPfxFileUnreadable) {
    return QStringLiteral("無法讀取憑證，請確認您的憑證路徑正確並具備讀取權限");
  }
  return QStringLiteral("密碼變更失敗，請檢查並確認您的憑證資訊及舊密碼正確後，再重新嘗試變更");
}
