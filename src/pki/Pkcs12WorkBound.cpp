/*
 * Walks the structure of a PKCS#12 file and compares the cost parameters of its password-based
 * schemes with fixed limits. The outer pass reads what lies in the clear; the inner pass has to
 * decrypt the encrypted parts to reach the keys in them, so it must follow a successful outer
 * pass, which has bounded that decryption. Both use eachPart() to visit the parts and
 * bagsWithinBound() to descend into nested bags. Structures that cannot be unpacked mostly pass,
 * and are left for the real opening to reject.
 */
#include "pki/Pkcs12WorkBound.h"

#include <openssl/err.h>
#include <openssl/x509.h>

#include "pki/OpenSslTypes.h"

namespace {
using Bound = Pkcs12WorkBound;
// Depths 0 to 4 are walked, and bags found at depth 5 make the file fail. This also limits the
// recursion.
constexpr int kMaxNesting = 4;
// N * r * p of scrypt: N = 2^20 with r = 8 is already more than a client should spend.
constexpr uint64_t kMaxScryptWork = uint64_t(1) << 23;

// A count too large for 64 bits fails the conversion and so counts as out of bounds.
bool iterationsWithinBound(const ASN1_INTEGER *iterations) {
  if (!iterations) return true;  // the DER default, 1
  int64_t value = 0;
  return ASN1_INTEGER_get_int64(&value, iterations) == 1 && value <= Bound::kMaxIterations;
}

// An unknown derivation, or parameters that do not decode, is refused, because its cost cannot be
// judged.
bool keyDerivationWithinBound(const X509_ALGOR *kdf) {
  if (!kdf) return false;
  const ASN1_OBJECT *oid = kdf->algorithm;
  const ASN1_TYPE *type = kdf->parameter;
  if (OBJ_obj2nid(oid) == NID_id_pbkdf2) {
    auto *params =
        static_cast<PBKDF2PARAM *>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), type));
    const bool ok = params && iterationsWithinBound(params->iter);
    PBKDF2PARAM_free(params);
    return ok;
  }
  if (OBJ_obj2nid(oid) == NID_id_scrypt) {
    auto *params = static_cast<SCRYPT_PARAMS *>(
        ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(SCRYPT_PARAMS), type));
    uint64_t n = 0, r = 0, p = 0;
    // N = 2^20, r = 8, p = 1 gives 2^23 and just passes; p = 2 gives 2^24 and is refused. The
    // single limits come before the product so that it cannot wrap: at most 2^23 * 2^6 * 2^6 =
    // 2^35, well inside 64 bits.
    const bool ok = params && ASN1_INTEGER_get_uint64(&n, params->costParameter) == 1 &&
                    ASN1_INTEGER_get_uint64(&r, params->blockSize) == 1 &&
                    ASN1_INTEGER_get_uint64(&p, params->parallelizationParameter) == 1 && r <= 64 &&
                    p <= 64 && n <= kMaxScryptWork && n * r * p <= kMaxScryptWork;
    SCRYPT_PARAMS_free(params);
    return ok;
  }
  return false;
}

// PKCS#12 and PKCS#5 v1 schemes carry their count directly; PBES2 names a key derivation.
bool encryptionWithinBound(const X509_ALGOR *algorithm) {
  // No algorithm means there is nothing to derive.
  if (!algorithm) return true;
  const ASN1_OBJECT *oid = algorithm->algorithm;
  const ASN1_TYPE *type = algorithm->parameter;
  if (OBJ_obj2nid(oid) == NID_pbes2) {
    auto *params =
        static_cast<PBE2PARAM *>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), type));
    // PBES2 has no count of its own; the cost sits in the key derivation nested in its parameters.
    const bool ok = params && keyDerivationWithinBound(params->keyfunc);
    PBE2PARAM_free(params);
    return ok;
  }
  auto *params = static_cast<PBEPARAM *>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), type));
  // Not a scheme with parameters we know: OpenSSL refuses it without deriving anything.
  const bool ok = !params || iterationsWithinBound(params->iter);
  PBEPARAM_free(params);
  return ok;
}

bool bagsWithinBound(const STACK_OF(PKCS12_SAFEBAG) * bags, int depth) {
  if (!bags) return true;
  if (depth > kMaxNesting) return false;
  for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
    const PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags, i);
    // Null for a bag that is not an encrypted key; such a bag costs nothing itself but may hold
    // further bags, which are checked below.
    if (const X509_SIG *shrouded = PKCS12_SAFEBAG_get0_pkcs8(bag)) {
      const X509_ALGOR *algorithm = nullptr;
      X509_SIG_get0(shrouded, &algorithm, nullptr);
      if (!encryptionWithinBound(algorithm)) return false;
    }
    // For a bag without nested ones this passes null, which is accepted before the depth is
    // tested, so plain bags at depth 4 are fine.
    if (!bagsWithinBound(PKCS12_SAFEBAG_get0_safes(bag), depth + 1)) return false;
  }
  return true;
}

const X509_ALGOR *encryptedDataAlgorithm(const PKCS7 *p7) {
  const PKCS7_ENCRYPT *encrypted = p7->d.encrypted;
  return encrypted && encrypted->enc_data ? encrypted->enc_data->algorithm : nullptr;
}

// Visits each part of the authenticated safe; false as soon as one is out of bounds.
template <typename Visit>
bool eachPart(const PKCS12 *p12, Visit visit) {
  ERR_set_mark();
  const ossl::Pkcs7StackPtr parts(PKCS12_unpack_authsafes(p12));
  ERR_pop_to_mark();
  if (!parts) return true;  // taking it apart fails later, as it would without the check
  for (int i = 0; i < sk_PKCS7_num(parts.get()); ++i) {
    if (!visit(sk_PKCS7_value(parts.get(), i))) return false;
  }
  return true;
}
}  // namespace

bool Pkcs12WorkBound::outerWithinBound(const PKCS12 *p12) {
  const ASN1_INTEGER *macIterations = nullptr;
  PKCS12_get0_mac(nullptr, nullptr, nullptr, &macIterations, p12);
  // A file without a MAC gives null here and passes; it fails later, when the MAC is verified.
  if (!iterationsWithinBound(macIterations)) return false;
  return eachPart(p12, [](PKCS7 *part) {
    // The encryption of the part itself is judged from its header, without decrypting it.
    if (PKCS7_type_is_encrypted(part)) return encryptionWithinBound(encryptedDataAlgorithm(part));
    if (!PKCS7_type_is_data(part)) return true;
    ERR_set_mark();
    const ossl::SafeBagStackPtr bags(PKCS12_unpack_p7data(part));
    ERR_pop_to_mark();
    return bagsWithinBound(bags.get(), 0);
  });
}

bool Pkcs12WorkBound::innerWithinBound(const PKCS12 *p12, const QByteArray &password) {
  // OpenSSL opens files with an empty password as either "" or no password at all.
  const bool empty = password.isEmpty();
  return eachPart(p12, [&password, empty](PKCS7 *part) {
    // Plain parts were covered by outerWithinBound().
    if (!PKCS7_type_is_encrypted(part)) return true;
    for (const char *pass : {password.constData(), empty ? nullptr : password.constData()}) {
      ERR_set_mark();
      const ossl::SafeBagStackPtr bags(
          PKCS12_unpack_p7encdata(part, pass, pass ? int(password.size()) : 0));
      ERR_pop_to_mark();
      // A form of the password that does not decrypt the part yields null bags, which pass, so the
      // form that fails does not get the file refused.
      if (!bagsWithinBound(bags.get(), 0)) return false;
    }
    return true;
  });
}
