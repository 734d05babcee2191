/*
 * Reads a PKCS#12 file, checks its password and splits it into key, certificate and chain. The
 * order in open() matters: the cost of the outer parameters is checked before the MAC, and that of
 * the inner keys once the MAC has shown which form of the password fits. Only then does the full
 * parse run.
 */
#include "pki/Pkcs12Reader.h"

#include <openssl/err.h>

#include "common/BoundedFile.h"
#include "common/ResultCodes.h"
#include "pki/OpenSslProviders.h"
#include "pki/Pkcs12OlderPassword.h"
#include "pki/Pkcs12WorkBound.h"

int32_t Pkcs12Reader::open(const QString &path, const QByteArray &password, ossl::Pkcs12Ptr *p12,
                           Contents *contents) {
  OpenSslProviders::ensureLoaded();
  const auto bytes = BoundedFile::read(path, BoundedFile::Kind::Pkcs12);
  if (!bytes || bytes->isEmpty()) return rc::kPfxFileUnreadable;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes->constData());
  ERR_set_mark();
  ossl::Pkcs12Ptr parsed(d2i_PKCS12(nullptr, &p, long(bytes->size())));
  ERR_pop_to_mark();
  // Verifying the MAC runs its iterations, so this check has to come first.
  if (!parsed || !Pkcs12WorkBound::outerWithinBound(parsed.get())) return rc::kPfxFileUnreadable;
  const auto macPassword = Pkcs12OlderPassword::macPassword(parsed.get(), password);
  if (!macPassword) return rc::kPfxWrongPassword;
  if (!Pkcs12WorkBound::innerWithinBound(parsed.get(), *macPassword)) {
    return rc::kPfxContentsUnreadable;
  }
  auto opened = takeApart(parsed.get(), *macPassword);
  // Asked only after a failed parse, to tell a missing cipher from damaged contents.
  if (!opened && Pkcs12OlderPassword::legacyCipherMissing(parsed.get()))
    return rc::kPfxLegacyCipherMissing;
  if (!opened || !opened->key || !opened->cert) return rc::kPfxContentsUnreadable;
  // The outputs are filled on success alone, and either pointer may be null.
  if (p12) *p12 = std::move(parsed);
  if (contents) *contents = std::move(*opened);
  return rc::kOk;
}

std::optional<Pkcs12Reader::Contents> Pkcs12Reader::takeApart(PKCS12 *p12,
                                                              const QByteArray &password) {
  auto contents = takeApartAs(p12, password);
  if (contents) return contents;
  // open() already passes the verified form; this second try serves callers that come with the
  // password as typed.
  const auto older = Pkcs12OlderPassword::of(password);
  return older ? takeApartAs(p12, *older) : std::nullopt;
}

std::optional<Pkcs12Reader::Contents> Pkcs12Reader::takeApartAs(PKCS12 *p12,
                                                                const QByteArray &password) {
  if (!p12) return std::nullopt;
  EVP_PKEY *key = nullptr;
  X509 *cert = nullptr;
  STACK_OF(X509) *chain = nullptr;
  ERR_set_mark();
  const int ok = PKCS12_parse(p12, password.constData(), &key, &cert, &chain);
  ERR_pop_to_mark();
  // Owned before ok is tested, so whatever was handed out is freed on failure.
  Contents contents{ossl::PKeyPtr(key), ossl::X509Ptr(cert), ossl::X509StackPtr(chain)};
  if (!ok) return std::nullopt;
  // A file without further certificates gets an empty stack, so the chain is not null in returned
  // contents.
  if (!contents.chain) contents.chain.reset(sk_X509_new_null());
  if (!contents.chain) return std::nullopt;
  return contents;
}
