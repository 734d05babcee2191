/*
 * Words the messages for an issuance that stopped half-way and keeps a small note of where its
 * certificate file was going. There is one note per user name, holding the path as text;
 * rememberPath() writes it, rememberedPath() reads it and forget() deletes it. An empty name has
 * no note, and these three calls ignore it.
 */
#include "flows/UnfinishedIssuance.h"

#include <QCryptographicHash>
#include <QFile>

#include "common/FailureCauseText.h"
#include "common/FileStore.h"
#include "pki/CertificateInput.h"

namespace {
QString message(UnfinishedIssuance::Flow flow, const QString &whatIsLeft) {
  const QString again =
      flow == UnfinishedIssuance::Flow::Apply ? QStringLiteral("申請") : QStringLiteral("更新");
  // Both texts go in with one arg() call, so a percent sign inside whatIsLeft is not taken for a
  // place marker.
  return QStringLiteral("憑證已核發但尚未完成：%1。請重新執行%2以完成").arg(whatIsLeft, again);
}
}  // namespace

QString UnfinishedIssuance::saveFailed(Flow flow, int32_t code) {
  // A code that carries a cause is explained in words; another code is shown as a number with
  // general advice on the location and disk space.
  if (const auto cause = FailureCauseText::causeOfCode(code)) {
    return message(flow, QStringLiteral("憑證檔未能儲存(%1)，憑證也尚未啟用")
                             .arg(FailureCauseText::text({*cause, {}})));
  }
  return message(flow, QStringLiteral("憑證檔未能儲存(錯誤代碼 %1)，憑證也尚未啟用；"
                                      "請確認儲存位置可寫入且磁碟空間足夠")
                           .arg(code));
}

QString UnfinishedIssuance::activationFailed(Flow flow, const QString &path, int32_t code) {
  return message(
      flow,
      QStringLiteral("憑證檔已儲存於 %1，但尚未向伺服器完成啟用(錯誤代碼 %2)").arg(path).arg(code));
}

QString UnfinishedIssuance::noteFileOf(const QString &cn) {
  // The first 16 hex digits of the hash give a file name of fixed length, free of characters a
  // user's name could bring in.
  const QByteArray hash =
      QCryptographicHash::hash(cn.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return FileStore::privateKeyFolder() + QStringLiteral("/unfinished.") + QString::fromLatin1(hash);
}

void UnfinishedIssuance::rememberPath(const SystemLog &log, const QString &cn,
                                      const QString &path) {
  if (cn.isEmpty() || path.isEmpty()) return;
  // A later path replaces the earlier one, and the outcome is not reported to the caller.
  FileStore::save(log, noteFileOf(cn), path, FileStore::Access::OwnerOnly);
}

std::optional<QString> UnfinishedIssuance::rememberedPath(const QString &cn) {
  if (cn.isEmpty()) return std::nullopt;
  auto path = FileStore::readText(noteFileOf(cn));
  // An empty note names no place and counts as none.
  if (!path || path->isEmpty()) return std::nullopt;
  return path;
}

void UnfinishedIssuance::forget(const QString &cn) {
  if (!cn.isEmpty()) QFile::remove(noteFileOf(cn));
}

std::optional<QString> UnfinishedIssuance::rememberedPathFor(const QString &b64Cert) {
  const auto input = CertificateInput::read(b64Cert);
  if (!input || !input->friendlyName()) return std::nullopt;
  return rememberedPath(QString::fromUtf8(*input->friendlyName()));
}
