// A PKCS#12 file chosen by the user, opened as the load dialog and the password change do:
// the file is read, its MAC checked, taken apart and compared with the expected certificate,
// then rebuilt under a new password in memory. Seeds are made with the password below.
// A mutated file almost never keeps a valid MAC, so each one that still parses is opened a
// second time with its MAC made anew: that way mutations reach the bags behind the MAC.
#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <QByteArray>
#include <QString>
#include <optional>

#include "FuzzSupport.h"
#include "common/CoreServices.h"
#include "flows/PfxFileCheck.h"
#include "pki/OpenSslProviders.h"
#include "pki/OpenSslTypes.h"
#include "pki/Pkcs12PasswordChange.h"

namespace {
const QString kPassword = QStringLiteral("fuzz-pass");

// The same file with a fresh one-iteration SHA-1 MAC under the password; none when it
// does not parse or cannot carry one.
std::optional<QByteArray> withFreshMac(const QByteArray &der) {
  const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
  ossl::Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, long(der.size())));
  const QByteArray password = kPassword.toUtf8();
  if (!p12 || PKCS12_set_mac(p12.get(), password.constData(), int(password.size()), nullptr, 0, 1,
                             EVP_sha1()) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  unsigned char *out = nullptr;
  const int length = i2d_PKCS12(p12.get(), &out);
  if (length <= 0) return std::nullopt;
  QByteArray bytes(reinterpret_cast<const char *>(out), length);
  OPENSSL_free(out);
  return bytes;
}

void openLikeTheClient(const QByteArray &der) {
  const QString path = fuzz::scratchPath(QStringLiteral("input.p12"));
  fuzz::writeFile(path, der);

  PfxExpectation expected;
  expected.cn = QStringLiteral("王小明");
  expected.issuer = QStringLiteral("CN=VARO Fuzz CA, O=VARO Test, C=TW");
  const PfxCheckResult result = checkPfxAgainst(fuzz::services(), path, kPassword, expected);
  fuzz::check(result.message.has_value() != result.certInfo.has_value(),
              "a check result is either a message or a record");

  QByteArray rebuilt;
  (void)Pkcs12PasswordChange::build(fuzz::services().log(), path, kPassword,
                                    QStringLiteral("another-pass"), &rebuilt);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  OpenSslProviders::ensureLoaded();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray der = fuzz::bytesOf(data, size);
  openLikeTheClient(der);
  if (const auto remade = withFreshMac(der)) openLikeTheClient(*remade);
  return 0;
}
