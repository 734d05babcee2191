/*
 * Checks that a certificate file opens with its password and is the expected certificate, stopping
 * at the first failure. A result carries either a message or the certificate's details, not both.
 */
#include "flows/PfxFileCheck.h"

namespace {
bool given(const std::optional<QString> &value) {
  return value && !value->isEmpty();
}

PfxCheckResult failed(const char *message) {
  return {QString::fromUtf8(message), std::nullopt};
}
}  // namespace

PfxCheckResult checkPfxAgainst(CoreServices &services, const QString &pfxFilePath,
                               const QString &password, const PfxExpectation &expected) {
  if (pfxFilePath.isEmpty()) return failed("憑證儲存路徑未指定!!");
  const RSAUtility pki(services);
  // Runs before loadPfx so that a wrong kind of file gets its own message instead of the one about
  // the password.
  if (pki.checkPfxFile(pfxFilePath, password, QString(""), QString("")) != 0) {
    return failed("憑證檔格式錯誤或不是指定的憑證檔!!");
  }
  ossl::Pkcs12Ptr opened;
  std::optional<CertInfo> info;
  if (pki.loadPfx(pfxFilePath, password, &opened, &info) != 0 || !info) {
    return failed("憑證檔密碼錯誤或無法讀取憑證檔，請檢查或重新指定憑證路徑及密碼");
  }
  // Hash, CN and serial are compared as exact text, so a serial in the other letter case does not
  // match. The issuer goes through cmpSubject instead.
  if (given(expected.certHash) && *expected.certHash != info->value(QStringLiteral("certHash"))) {
    return failed("錯誤的憑證檔(憑證雜湊值錯誤)，請重新選擇憑證");
  }
  if (given(expected.cn) && *expected.cn != info->value(QStringLiteral("cn"))) {
    return failed("錯誤的憑證檔(CN錯誤)，請重新選擇憑證");
  }
  if (given(expected.hexSerial) && *expected.hexSerial != info->value(QStringLiteral("serial"))) {
    return failed("錯誤的憑證檔(憑證序號錯誤)，請重新選擇憑證");
  }
  if (given(expected.issuer) &&
      !pki.cmpSubject(info->value(QStringLiteral("issuer")), *expected.issuer)) {
    return failed("錯誤的憑證檔(憑證簽發者錯誤)，請重新選擇憑證");
  }
  return {std::nullopt, info};
}
