/*
 * Opens a PKCS#12 file with the old password and builds a new structure from its contents under
 * the new one. Both entry points go through reencrypted() and differ in the last step: build()
 * encodes the result into memory, run() writes it over the same path.
 */
#include "pki/Pkcs12PasswordChange.h"

#include "common/ResultCodes.h"
#include "common/SecretBytes.h"
#include "pki/CertificateInput.h"
#include "pki/Pkcs12Builder.h"
#include "pki/Pkcs12Reader.h"
#include "pki/Pkcs12Writer.h"

namespace {
ossl::Pkcs12Ptr reencrypted(const SystemLog &log, const QString &path, const QString &oldPassword,
                            const QString &newPassword, int32_t *code) {
  Pkcs12Reader::Contents contents;
  *code = Pkcs12Reader::open(path, SecretBytes(oldPassword), nullptr, &contents);
  if (*code != rc::kOk) return nullptr;
  ossl::Pkcs12Ptr p12 =
      Pkcs12Builder::build(log, SecretBytes(newPassword), friendlyNameOf(contents.cert.get()),
                           contents.key.get(), contents.cert.get(), contents.chain.get());
  // The code still says kOk from opening; left so, the callers would report success without a
  // result.
  if (!p12) *code = rc::kNoAnswer;
  return p12;
}
}  // namespace

int32_t Pkcs12PasswordChange::build(const SystemLog &log, const QString &path,
                                    const QString &oldPassword, const QString &newPassword,
                                    QByteArray *der) {
  int32_t code = rc::kOk;
  const ossl::Pkcs12Ptr p12 = reencrypted(log, path, oldPassword, newPassword, &code);
  if (!p12) return code;
  unsigned char *raw = nullptr;
  const int length = i2d_PKCS12(p12.get(), &raw);
  // The buffer OpenSSL allocated gets its owner before the length is tested, so the early return
  // frees it too.
  const ossl::Bytes bytes(raw);
  if (length <= 0) return rc::kNoAnswer;
  if (der) *der = QByteArray(reinterpret_cast<const char *>(bytes.get()), length);
  return rc::kOk;
}

int32_t Pkcs12PasswordChange::run(const SystemLog &log, const QString &path,
                                  const QString &oldPassword, const QString &newPassword) {
  int32_t code = rc::kOk;
  const ossl::Pkcs12Ptr p12 = reencrypted(log, path, oldPassword, newPassword, &code);
  if (!p12) return code;
  // By now the new structure is complete in memory, so a failure to open or build never reaches
  // the write.
  return Pkcs12Writer::write(log, p12.get(), path);
}
