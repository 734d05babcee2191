/*
 * Builds the texts shown around a removal: the question beforehand, and afterwards a report that
 * joins the database outcomes with what became of the removal page.
 */
#include "deployment/ui/RemovalMessages.h"

#include "platform/nss/NssResultText.h"

namespace {
QString outcomeLine(const NssOutcome &outcome) {
  switch (outcome.status) {
    case NssStatus::Removed:
      return outcome.database.label + QStringLiteral("：已移除");
    case NssStatus::NotPresent:
      return outcome.database.label + QStringLiteral("：原本就沒有這張憑證");
    // Any status other than the two above is worded as a problem by NssResultText.
    default:
      return NssResultText::problem(outcome);
  }
}
}  // namespace

QStringList RemovalMessages::namesOf(const BrowserInfoList &browsers) {
  QStringList names;
  for (const BrowserInfo &browser : browsers) names << browser.value(QStringLiteral("name"));
  return names;
}

QString RemovalMessages::question(const CertInfo &described, const BrowserInfoList &browsers) {
  // The values go in with one arg call, so a CN that itself contains "%2" is shown as it is and
  // not filled in again.
  return QStringLiteral(
             "即將從瀏覽器移除下列憑證：\nCN：%1\n憑證序號：%2\n簽發者：%3\n\n"
             "瀏覽器：%4\n\n確定要移除嗎？")
      .arg(described.value(QStringLiteral("cn")), described.value(QStringLiteral("serial")),
           described.value(QStringLiteral("issuer")), NssResultText::bulleted(namesOf(browsers)));
}

QString RemovalMessages::result(const NssReport &report, int32_t pageCode,
                                const BrowserInfoList &browsers) {
  // Blocks are collected first and joined by a blank line, so an empty report leaves out its
  // heading too.
  QStringList parts;
  QStringList lines;
  for (const NssOutcome &outcome : report) lines << outcomeLine(outcome);
  if (!lines.isEmpty())
    parts << QStringLiteral("瀏覽器憑證移除結果：") + NssResultText::bulleted(lines);
  if (pageCode == 0) {
    parts << QStringLiteral("移除說明頁面已在下列瀏覽器開啟：") +
                 NssResultText::bulleted(namesOf(browsers));
  } else {
    parts << QStringLiteral("無法建立移除說明頁面（錯誤代碼 %1）").arg(pageCode);
  }
  return parts.join(QStringLiteral("\n\n"));
}
