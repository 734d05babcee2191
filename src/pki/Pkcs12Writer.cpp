/*
 * Encodes a PKCS#12 as DER and saves it through FileStore, turning the cause of a failed save into
 * a result code. Encoding comes first, so a structure that gives no bytes never touches the file.
 */
#include "pki/Pkcs12Writer.h"

#include "common/FailureCauseText.h"
#include "common/FileStore.h"
#include "common/ResultCodes.h"
#include "pki/OpenSslTypes.h"

std::optional<QByteArray> Pkcs12Writer::der(PKCS12 *p12) {
  if (!p12) return std::nullopt;
  unsigned char *raw = nullptr;
  const int length = i2d_PKCS12(p12, &raw);
  // Takes over OpenSSL's buffer, so it is freed on both returns.
  const ossl::Bytes bytes(raw);
  if (length <= 0) return std::nullopt;
  return QByteArray(reinterpret_cast<const char *>(bytes.get()), length);
}

int32_t Pkcs12Writer::write(const SystemLog &log, PKCS12 *p12, const QString &path) {
  if (!p12 || path.isEmpty()) return rc::kNoAnswer;
  const std::optional<QByteArray> bytes = der(p12);
  if (!bytes) return rc::kNoAnswer;
  Failure why;
  if (FileStore::save(log, path, bytes, FileStore::Access::OwnerOnly, &why)) return rc::kOk;
  return FailureCauseText::codeOfWriteFailure(why.cause);
}
