/*
 * Finds the form of a password that fits a PKCS#12 file, and tells whether RC2 is what keeps the
 * file shut. macPassword() tries the bytes as given and then the form from of(); its result is the
 * one to pass on for decryption. legacyCipherMissing() needs no password, since it reads just the
 * algorithm names of the encrypted parts. Probes that fail drop their errors back to a mark in
 * OpenSSL's queue.
 */
#include "pki/Pkcs12OlderPassword.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <QString>

// For example, "é" is C3 A9 in UTF-8. Read as Latin-1 that is U+00C3 U+00A9, returned as C3 83 C2
// A9, which OpenSSL decodes to the BMP characters 00C3 00A9.
std::optional<QByteArray> Pkcs12OlderPassword::of(const QByteArray &utf8Password) {
  bool ascii = true;
  for (const char c : utf8Password) ascii = ascii && uchar(c) < 0x80;
  if (ascii) return std::nullopt;
  // Each byte read as Latin-1 is the BMP character the older derivation used.
  return QString::fromLatin1(utf8Password).toUtf8();
}

std::optional<QByteArray> Pkcs12OlderPassword::macPassword(PKCS12 *p12,
                                                           const QByteArray &utf8Password) {
  if (!p12) return std::nullopt;
  ERR_set_mark();
  std::optional<QByteArray> found;
  if (PKCS12_verify_mac(p12, utf8Password.constData(), int(utf8Password.size())) == 1) {
    found = utf8Password;
  } else if (const auto older = of(utf8Password);
             older && PKCS12_verify_mac(p12, older->constData(), int(older->size())) == 1) {
    found = older;
  }
  ERR_pop_to_mark();
  return found;
}

namespace {
bool underRc2(PKCS7 *p7) {
  if (!PKCS7_type_is_encrypted(p7) || !p7->d.encrypted || !p7->d.encrypted->enc_data) return false;
  const int nid = OBJ_obj2nid(p7->d.encrypted->enc_data->algorithm->algorithm);
  return nid == NID_pbe_WithSHA1And40BitRC2_CBC || nid == NID_pbe_WithSHA1And128BitRC2_CBC;
}

bool rc2Available() {
  ERR_set_mark();
  EVP_CIPHER *rc2 = EVP_CIPHER_fetch(nullptr, "RC2-40-CBC", nullptr);
  ERR_pop_to_mark();
  EVP_CIPHER_free(rc2);
  return rc2 != nullptr;
}
}  // namespace

bool Pkcs12OlderPassword::legacyCipherMissing(PKCS12 *p12) {
  // With RC2 loadable the cipher cannot be the obstacle, so the file is not looked at.
  if (!p12 || rc2Available()) return false;
  ERR_set_mark();
  STACK_OF(PKCS7) *safes = PKCS12_unpack_authsafes(p12);
  bool rc2 = false;
  // Parts that cannot be unpacked give a null stack, and the answer is then false.
  for (int i = 0; safes && i < sk_PKCS7_num(safes); ++i)
    rc2 = rc2 || underRc2(sk_PKCS7_value(safes, i));
  sk_PKCS7_pop_free(safes, PKCS7_free);
  ERR_pop_to_mark();
  return rc2;
}
