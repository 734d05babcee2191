#include <gtest/gtest.h>

#include "flows/PasswordPolicy.h"

namespace {
using Cfg = QMap<QString, QString>;

const Cfg kStrict{{"pfx.pwd.minLen", "8"},      {"pfx.pwd.maxLen", " 12"},
                  {"pfx.pwd.digit", "Y"},       {"pfx.pwd.UCAlpha", "Y"},
                  {"pfx.pwd.LCAlph", "Y"},      {"pfx.pwd.punctuation", "Y"},
                  {"pfx.pwd.prompt", "8-12 碼"}};

TEST(PasswordPolicy, ReadsConfigurationExactly) {
  const auto strict = PasswordPolicy::fromConfig(kStrict);
  EXPECT_EQ(strict.pfxPwdMinLen, 8);
  EXPECT_EQ(strict.pfxPwdMaxLen, 12);
  EXPECT_TRUE(strict.pfxPwdDigit && strict.pfxPwdUCAlpha && strict.pfxPwdLCAlpha &&
              strict.pfxPwdPunctuation);
  EXPECT_EQ(strict.promptMsg, QString("8-12 碼"));
  const auto loose = PasswordPolicy::fromConfig(
      Cfg{{"pfx.pwd.digit", "y"}, {"pfx.pwd.LCAlpha", "Y"}, {"pfx.pwd.minLen", "abc"}});
  EXPECT_FALSE(loose.pfxPwdDigit || loose.pfxPwdLCAlpha);
  EXPECT_EQ(loose.pfxPwdMinLen, 0);
  EXPECT_FALSE(loose.promptMsg);
  EXPECT_FALSE(PasswordPolicy::fromConfig(std::nullopt).pfxPwdDigit);
}

TEST(PasswordPolicy, SaveRulesFirstFailureWins) {
  const auto strict = PasswordPolicy::fromConfig(kStrict);
  const PasswordPolicy none;
  struct Case {
    const char *path, *pwd, *cfm;
    const PasswordPolicy *policy;
    const char *message;  // nullptr: accepted
  } cases[] = {
      {"", "x", "x", &none, "憑證檔儲存路徑未指定!!"},
      {"/a.pfx", "", "", &none, "密碼空白!!"},
      {"/a.pfx", "abc", "abd", &strict, "密碼與密碼確認值不同!!"},
      {"/a.pfx", "x", "x", &none, nullptr},
      {"/a.pfx", "abcdefg", "abcdefg", &strict, "密碼長度不足"},
      {"/a.pfx", "Abcdefgh1!xyz", "Abcdefgh1!xyz", &strict, "密碼長度超過限制"},
      {"/a.pfx", "Abcdefgh1!xy", "Abcdefgh1!xy", &strict, nullptr},
      {"/a.pfx", "Abcdefgh!", "Abcdefgh!", &strict, "憑證檔密碼必需包含數字"},
      {"/a.pfx", "abcdefg1!", "abcdefg1!", &strict, "憑證檔密碼必需包含大寫英文字母"},
      {"/a.pfx", "ABCDEFG1!", "ABCDEFG1!", &strict, "憑證檔密碼必需包含小寫英文字母"},
      {"/a.pfx", "Abcdefg12", "Abcdefg12", &strict, "憑證檔密碼必需包含特殊符號"},
      {"/a.pfx", "Abcdefg1 2", "Abcdefg1 2", &strict, nullptr},
      {"/a.pfx", "Abcdéfg12", "Abcdéfg12", &strict, nullptr},
  };
  for (const Case &c : cases) {
    const auto got = savePasswordViolation(QString::fromUtf8(c.path), QString::fromUtf8(c.pwd),
                                           QString::fromUtf8(c.cfm), *c.policy);
    EXPECT_EQ(got, c.message ? std::optional<QString>(QString::fromUtf8(c.message)) : std::nullopt)
        << c.pwd;
  }
}

TEST(PasswordPolicy, ChangeRulesAllowEmptyAndCountUtf16) {
  const PasswordPolicy none;
  EXPECT_FALSE(changePasswordViolation("/a.pfx", "", "", none));
  EXPECT_EQ(changePasswordViolation("", "x", "x", none), QString("憑證儲存路徑未指定"));
  PasswordPolicy min8;
  min8.pfxPwdMinLen = 8;
  EXPECT_EQ(changePasswordViolation("/a.pfx", "abc", "abd", min8),
            QString("新密碼與新密碼確認不同"));
  EXPECT_EQ(changePasswordViolation("/a.pfx", "1234567", "1234567", min8), QString("密碼長度不足"));
  EXPECT_FALSE(min8.violation(QString("123456") + QString::fromUtf8("😀")));  // 6 + 2 code units
  EXPECT_EQ(changePasswordFailure(52301),
            QString("無法讀取憑證，請確認您的憑證路徑正確並具備讀取權限"));
  EXPECT_TRUE(changePasswordFailure(52303).startsWith("密碼變更失敗"));
}
}  // namespace
