#include "pki/Pkcs12PasswordChange.h"

#include "common/ResultCodes.h"
#include "pki/CertificateInput.h"
#include "pki/Pkcs12Builder.h"
#include "pki/Pkcs12Reader.h"
#include "pki/Pkcs12Writer.h"

int32_t Pkcs12PasswordChange::run(const QString &path, const QString &oldPassword,
                                  const QString &newPassword) {
  Pkcs12Reader::Contents contents;
  const int32_t opened = Pkcs12Reader::open(path, oldPassword.toUtf8(), nullptr, &contents);
  if (opened != rc::kOk) return opened;
  const ossl::Pkcs12Ptr p12 =
      Pkcs12Builder::build(newPassword.toUtf8(), friendlyNameOf(contents.cert.get()),
                           contents.key.get(), contents.cert.get(), contents.chain.get());
  if (!p12) return rc::kNoAnswer;
  return Pkcs12Writer::write(p12.get(), path);
}
