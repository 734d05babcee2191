/*
 * Builds a password-protected PKCS#12 from a private key, its certificate and a chain. build()
 * first makes sure that key and certificate belong together, then makes one stack of certificate
 * bags and one of key bags, and assemble() packs both into safes and adds the MAC. The
 * certificate's SHA-1 digest goes as localKeyID on both the certificate and the key bag, which is
 * how a reader pairs them. Ownership moves step by step through the handles, so a failure midway
 * frees what was made so far.
 */
#include "pki/Pkcs12Builder.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include "pki/OpenSslErrors.h"
#include "pki/OpenSslProviders.h"

// Assembled bag by bag rather than with PKCS12_create, which would also copy the alias and
// key id that a certificate taken out of a PKCS#12 carries (password change) as second
// friendlyName and localKeyID attributes.
namespace {
constexpr int kKeyPbe = NID_pbe_WithSHA1And3_Key_TripleDES_CBC;
constexpr int kCertPbe = NID_pbe_WithSHA1And40BitRC2_CBC;
constexpr int kIterations = 2048;
constexpr int kMacIterations = 1;

// Never prompt: key files and given keys are unencrypted.
int noPassphrase(char *, int, int, void *) {
  // A negative result makes the PEM reader fail, so an encrypted key ends as a null key instead of
  // a question on the terminal.
  return -1;
}

struct Attributes {
  // Only a reference: the caller's friendly name must outlive this object, as it does inside
  // build().
  const std::optional<QByteArray> &friendlyName;
  QByteArray localKeyId;

  // friendlyName, then localKeyID.
  bool addTo(PKCS12_SAFEBAG *bag) const {
    // A certificate without a commonName has no friendly name; the attribute is then left out and
    // is not an error.
    if (friendlyName &&
        !PKCS12_add_friendlyname_utf8(bag, friendlyName->constData(), int(friendlyName->size()))) {
      return false;
    }
    return PKCS12_add_localkeyid(
               bag, reinterpret_cast<unsigned char *>(const_cast<char *>(localKeyId.constData())),
               int(localKeyId.size())) == 1;
  }
};

bool push(STACK_OF(PKCS12_SAFEBAG) * bags, ossl::SafeBagPtr bag) {
  if (!bag || !sk_PKCS12_SAFEBAG_push(bags, bag.get())) return false;
  // The stack owns the bag only after a successful push, so the handle lets go here and not
  // earlier. On failure it still holds the bag and frees it.
  bag.release();
  return true;
}

bool push(STACK_OF(PKCS7) * safes, ossl::Pkcs7Ptr safe) {
  if (!safe || !sk_PKCS7_push(safes, safe.get())) return false;
  safe.release();
  return true;
}

// The end-entity certificate with the attributes, then the chain without any.
ossl::SafeBagStackPtr certBags(X509 *cert, STACK_OF(X509) * chain, const Attributes &attributes) {
  ossl::SafeBagStackPtr bags(sk_PKCS12_SAFEBAG_new_null());
  ossl::SafeBagPtr own(PKCS12_SAFEBAG_create_cert(cert));
  if (!bags || !own || !attributes.addTo(own.get()) || !push(bags.get(), std::move(own))) {
    return nullptr;
  }
  // A null chain counts as -1 certificates, so the loop does not run and the file holds just the
  // end-entity certificate.
  for (int i = 0; i < sk_X509_num(chain); ++i) {
    if (!push(bags.get(), ossl::SafeBagPtr(PKCS12_SAFEBAG_create_cert(sk_X509_value(chain, i))))) {
      return nullptr;
    }
  }
  return bags;
}

ossl::SafeBagStackPtr keyBags(EVP_PKEY *key, const QByteArray &password,
                              const Attributes &attributes) {
  ossl::SafeBagStackPtr bags(sk_PKCS12_SAFEBAG_new_null());
  const ossl::Pkcs8Ptr info(EVP_PKEY2PKCS8(key));
  if (!bags || !info) return nullptr;
  // With no salt given, OpenSSL makes a random one, so two builds from the same input differ.
  ossl::SafeBagPtr bag(PKCS12_SAFEBAG_create_pkcs8_encrypt(
      kKeyPbe, password.constData(), int(password.size()), nullptr, 0, kIterations, info.get()));
  if (!bag || !attributes.addTo(bag.get()) || !push(bags.get(), std::move(bag))) return nullptr;
  return bags;
}

std::optional<QByteArray> sha1Of(X509 *cert) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!X509_digest(cert, EVP_sha1(), digest, &length)) return std::nullopt;
  return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

ossl::Pkcs12Ptr assemble(const QByteArray &password, STACK_OF(PKCS12_SAFEBAG) * certs,
                         STACK_OF(PKCS12_SAFEBAG) * keys) {
  ossl::Pkcs7StackPtr safes(sk_PKCS7_new_null());
  // The certificates' safe is encrypted as a whole. The keys' safe is plain data, because each key
  // bag inside is already encrypted by itself. Packing encodes the bags, so both stacks stay with
  // the caller.
  if (!safes ||
      !push(safes.get(), ossl::Pkcs7Ptr(PKCS12_pack_p7encdata(kCertPbe, password.constData(),
                                                              int(password.size()), nullptr, 0,
                                                              kIterations, certs))) ||
      !push(safes.get(), ossl::Pkcs7Ptr(PKCS12_pack_p7data(keys)))) {
    return nullptr;
  }
  ossl::Pkcs12Ptr p12(PKCS12_init(NID_pkcs7_data));
  // The safes must be packed before the MAC is set, since it is computed over their encoded
  // content.
  if (!p12 || !PKCS12_pack_authsafes(p12.get(), safes.get())) return nullptr;
  // HMAC-SHA-1, one iteration (then left out of the DER as the default).
  if (!PKCS12_set_mac(p12.get(), password.constData(), int(password.size()), nullptr, 0,
                      kMacIterations, EVP_sha1())) {
    return nullptr;
  }
  return p12;
}
}  // namespace

ossl::PKeyPtr Pkcs12Builder::readPrivateKey(const QByteArray &pem) {
  if (pem.isEmpty()) return nullptr;
  const ossl::Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
  if (!bio) return nullptr;
  // Text that is not a readable key is reported by the null result alone; the errors of the
  // attempt are dropped and older ones stay.
  ERR_set_mark();
  ossl::PKeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr));
  ERR_pop_to_mark();
  return key;
}

ossl::Pkcs12Ptr Pkcs12Builder::build(const SystemLog &log, const QByteArray &password,
                                     const std::optional<QByteArray> &friendlyName, EVP_PKEY *key,
                                     X509 *cert, STACK_OF(X509) * chain) {
  // Needed before the first encryption: the RC2-40 cipher of the certificate safe comes from the
  // "legacy" provider.
  OpenSslProviders::ensureLoaded();
  if (!key || !cert) return nullptr;
  ERR_set_mark();
  const bool matches = X509_check_private_key(cert, key) == 1;
  ERR_pop_to_mark();
  // A key that does not fit returns null without a log line, so a caller can try several keys.
  // Only failures in the building below are logged.
  if (!matches) return nullptr;
  const auto keyId = sha1Of(cert);
  if (!keyId) return nullptr;
  const Attributes attributes{friendlyName, *keyId};
  const ossl::SafeBagStackPtr certs = certBags(cert, chain, attributes);
  // Each step runs only if the one before it succeeded, so a failure anywhere ends in a null p12
  // and is logged in one place.
  const ossl::SafeBagStackPtr keys = certs ? keyBags(key, password, attributes) : nullptr;
  ossl::Pkcs12Ptr p12 = keys ? assemble(password, certs.get(), keys.get()) : nullptr;
  if (!p12) logOpenSslErrors(log, "PKCS#12 build");
  return p12;
}
