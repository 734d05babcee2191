/*
 * Turns the outcome of each browser database into text, without touching the databases. The
 * summaries sort a report into done and failed entries and print a section for each list that is
 * not empty. Failed entries get their wording through problem, which joins the database's label to
 * the reason from why; cliLine goes through statusName instead.
 */
#include "platform/nss/NssResultText.h"

#include <QStringList>

#include "platform/ApplicationRegistry.h"

namespace {
// Reached for outcomes that did not succeed. Locked is settled by status first, because its advice
// depends on the browser and not on the failure code; the default also takes in DatabaseError.
QString why(const NssOutcome &outcome) {
  if (outcome.status == NssStatus::Locked) {
    return outcome.database.browser == QLatin1String(ApplicationRegistry::kFirefox)
               ? QStringLiteral("Firefox 正在使用這個設定檔，請關閉 Firefox 後再試一次")
               : QStringLiteral("瀏覽器正在使用憑證資料庫，請關閉瀏覽器後再試一次");
  }
  switch (outcome.failure) {
    case NssFailure::NoDatabase:
      return QStringLiteral("找不到 Firefox 設定檔，請先開啟並關閉一次 Firefox 後再試一次");
    case NssFailure::PasswordRequired:
      return QStringLiteral("憑證資料庫設有密碼，未輸入密碼");
    case NssFailure::WrongPassword:
      return QStringLiteral("憑證資料庫密碼錯誤");
    case NssFailure::UnreadableFile:
      return QStringLiteral("無法讀取憑證檔");
    case NssFailure::NoNssLibrary:
      return QStringLiteral("無法載入 NSS 程式庫（libnss3）");
    case NssFailure::NoSqliteLibrary:
      return QStringLiteral("無法載入 SQLite 程式庫（libsqlite3）");
    default:
      return QStringLiteral("無法寫入憑證資料庫");
  }
}
}  // namespace

// "A" and "B" give "\n・A\n・B": the leading line break sets the list below its heading.
QString NssResultText::bulleted(const QStringList &lines) {
  QString text;
  for (const QString &line : lines) text += QStringLiteral("\n・") + line;
  return text;
}

// These words are part of the command line's output, so changing one changes what its readers see.
// Failed leaves the switch and shares the final return.
QString NssResultText::statusName(NssStatus status) {
  switch (status) {
    case NssStatus::Imported:
      return QStringLiteral("imported");
    case NssStatus::AlreadyPresent:
      return QStringLiteral("already-present");
    case NssStatus::Replaced:
      return QStringLiteral("replaced");
    case NssStatus::Removed:
      return QStringLiteral("removed");
    case NssStatus::NotPresent:
      return QStringLiteral("not-present");
    case NssStatus::Locked:
      return QStringLiteral("locked");
    case NssStatus::Failed:
      break;
  }
  return QStringLiteral("failed");
}

QString NssResultText::cliLine(const NssOutcome &outcome) {
  // Both values go in with one arg call, so a "%2" inside a path is not taken for the status
  // placeholder.
  return QStringLiteral("nss=%1 status=%2").arg(outcome.database.path, statusName(outcome.status));
}

// Finding nothing to do counts as success: AlreadyPresent and NotPresent pass.
bool NssResultText::succeeded(const NssOutcome &outcome) {
  return outcome.status != NssStatus::Locked && outcome.status != NssStatus::Failed;
}

QString NssResultText::problem(const NssOutcome &outcome) {
  if (succeeded(outcome)) return QString();
  return outcome.database.label + QStringLiteral("：") + why(outcome);
}

// Removed and NotPresent land in neither list, so a report of just those gives an empty text.
QString NssResultText::installSummary(const NssReport &report) {
  QStringList done, failed;
  for (const NssOutcome &outcome : report) {
    if (outcome.status == NssStatus::Imported) done << outcome.database.label;
    if (outcome.status == NssStatus::AlreadyPresent) {
      done << outcome.database.label + QStringLiteral("（先前已安裝）");
    }
    if (outcome.status == NssStatus::Replaced) {
      done << outcome.database.label + QStringLiteral("（已取代舊憑證）");
    }
    if (!succeeded(outcome)) failed << problem(outcome);
  }
  QStringList parts;
  if (!done.isEmpty()) parts << QStringLiteral("憑證已安裝到下列瀏覽器：") + bulleted(done);
  if (!failed.isEmpty()) parts << QStringLiteral("憑證未能安裝到下列瀏覽器：") + bulleted(failed);
  return parts.join(QStringLiteral("\n\n"));
}

QString NssResultText::renewalSummary(const NssReport &report) {
  QStringList done, failed;
  // Imported and AlreadyPresent are passed over, as no old certificate was exchanged there. One
  // Replaced and one Locked entry give two sections with a blank line between them.
  for (const NssOutcome &outcome : report) {
    if (outcome.status == NssStatus::Replaced) done << outcome.database.label;
    if (!succeeded(outcome)) failed << problem(outcome);
  }
  QStringList parts;
  if (!done.isEmpty()) {
    parts << QStringLiteral("下列瀏覽器中的舊憑證已換成新憑證：") + bulleted(done);
  }
  if (!failed.isEmpty()) {
    parts << QStringLiteral("下列瀏覽器仍保有舊憑證，請稍後再安裝新憑證：") + bulleted(failed);
  }
  return parts.join(QStringLiteral("\n\n"));
}
