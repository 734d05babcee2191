/*
 * Checks the messages shown when a certificate was issued but saving or activating it failed, for
 * both application and renewal. A message must start with the same statement and end by naming the
 * flow to run again.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "dialogs/core/UnfinishedIssuance.h"

namespace {
using Flow = UnfinishedIssuance::Flow;

// Each message says the certificate is issued, names what is left, and how to finish it.
TEST(UnfinishedIssuance, NamesWhatIsLeftAndHowToFinish) {
  struct Case {
    QString text;
    QString ending;
    QStringList names;
  } cases[] = {
      {UnfinishedIssuance::saveFailed(Flow::Apply, 1),
       "請重新執行申請以完成",
       {"未能儲存", "(錯誤代碼 1)"}},
      {UnfinishedIssuance::saveFailed(Flow::Renew, 1), "請重新執行更新以完成", {"未能儲存"}},
      {UnfinishedIssuance::activationFailed(Flow::Apply, "/home/u/a.pfx", 54701),
       "請重新執行申請以完成",
       {"/home/u/a.pfx", "尚未向伺服器完成啟用", "54701"}},
      {UnfinishedIssuance::activationFailed(Flow::Renew, "/home/u/a.pfx", 1),
       "請重新執行更新以完成",
       {"/home/u/a.pfx"}},
  };
  // The names are searched for anywhere in the text, so the wording between them may change while
  // path and error code must stay.
  for (const Case &c : cases) {
    EXPECT_TRUE(c.text.startsWith("憑證已核發但尚未完成")) << c.text.toStdString();
    EXPECT_TRUE(c.text.endsWith(c.ending)) << c.text.toStdString();
    for (const QString &name : c.names) EXPECT_TRUE(c.text.contains(name)) << c.text.toStdString();
  }
}
}  // namespace
