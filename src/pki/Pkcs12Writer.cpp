#include "pki/Pkcs12Writer.h"

#include "common/FailureCauseText.h"
#include "common/FileStore.h"
#include "common/ResultCodes.h"
#include "pki/OpenSslTypes.h"

int32_t Pkcs12Writer::write(PKCS12 *p12, const QString &path) {
  if (!p12 || path.isEmpty()) return rc::kNoAnswer;
  unsigned char *raw = nullptr;
  const int length = i2d_PKCS12(p12, &raw);
  const ossl::Bytes der(raw);
  if (length <= 0) return rc::kNoAnswer;
  const std::optional<QByteArray> bytes =
      QByteArray(reinterpret_cast<const char *>(der.get()), length);
  Failure why;
  if (FileStore::save(path, bytes, FileStore::Access::OwnerOnly, &why)) return rc::kOk;
  return FailureCauseText::codeOfWriteFailure(why.cause);
}
