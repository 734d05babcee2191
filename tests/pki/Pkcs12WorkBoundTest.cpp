// Files that choose more work than any real certificate file are refused from their
// parameters; without the bound each case below would run for seconds to hours.
#include <gtest/gtest.h>

#include <QFile>

#include "TestPki.h"
#include "common/CoreServices.h"
#include "common/ResultCodes.h"
#include "pki/RSAUtility.h"
#include "support/TempHome.h"

using namespace testpki;

namespace {
CoreServices services;
const QByteArray kPassword = "Secret-1";
constexpr int kOverBound = 1000001;

struct Plan {
  int certIterations = 2048;
  int keyIterations = 2048;
  bool keyInsideEncryptedPart = false;
  long macIterations = 1;  // written into the file after the MAC is made
};

// The standard layout (certificates encrypted, key shrouded in a plain part) or both bags in
// one encrypted part, built with OpenSSL's own PKCS#12 pieces.
QByteArray build(const Plan &plan) {
  const Chain &pki = Chain::get();
  STACK_OF(PKCS12_SAFEBAG) *certBags = nullptr;
  STACK_OF(PKCS12_SAFEBAG) *keyBags = nullptr;
  PKCS12_add_cert(&certBags, pki.leaf.get());
  PKCS12_add_key(plan.keyInsideEncryptedPart ? &certBags : &keyBags, pki.leafKey.get(), 0,
                 plan.keyIterations, NID_pbe_WithSHA1And3_Key_TripleDES_CBC, kPassword.constData());
  STACK_OF(PKCS7) *safes = nullptr;
  PKCS12_add_safe(&safes, certBags, NID_pbe_WithSHA1And3_Key_TripleDES_CBC, plan.certIterations,
                  kPassword.constData());
  if (keyBags) PKCS12_add_safe(&safes, keyBags, -1, 0, nullptr);
  ossl::Pkcs12Ptr p12(PKCS12_add_safes(safes, 0));
  sk_PKCS12_SAFEBAG_pop_free(certBags, PKCS12_SAFEBAG_free);
  sk_PKCS12_SAFEBAG_pop_free(keyBags, PKCS12_SAFEBAG_free);
  sk_PKCS7_pop_free(safes, PKCS7_free);
  // A count of 2 makes the field present, so that it can be overwritten.
  PKCS12_set_mac(p12.get(), kPassword.constData(), -1, nullptr, 0, plan.macIterations == 1 ? 1 : 2,
                 EVP_sha1());
  if (plan.macIterations != 1) {
    const ASN1_INTEGER *iterations = nullptr;
    PKCS12_get0_mac(nullptr, nullptr, nullptr, &iterations, p12.get());
    ASN1_INTEGER_set(const_cast<ASN1_INTEGER *>(iterations), plan.macIterations);
  }
  unsigned char *raw = nullptr;
  const int length = i2d_PKCS12(p12.get(), &raw);
  const ossl::Bytes owned(raw);
  return QByteArray(reinterpret_cast<const char *>(raw), length);
}

TEST(Pkcs12WorkBound, RefusedBeforeTheWorkIsDone) {
  struct Case {
    const char *what;
    Plan plan;
    int32_t code;
  } cases[] = {
      {"ordinary file", {}, rc::kOk},
      {"MAC of 10^7 iterations", {.macIterations = 10000000}, rc::kPfxFileUnreadable},
      {"MAC of 2^31-1 iterations", {.macIterations = 2147483647}, rc::kPfxFileUnreadable},
      {"certificates encrypted over the bound",
       {.certIterations = kOverBound},
       rc::kPfxFileUnreadable},
      {"key shrouded over the bound", {.keyIterations = kOverBound}, rc::kPfxFileUnreadable},
      {"key over the bound inside an encrypted part",
       {.keyIterations = kOverBound, .keyInsideEncryptedPart = true},
       rc::kPfxContentsUnreadable},
      {"key inside an encrypted part", {.keyInsideEncryptedPart = true}, rc::kOk},
  };
  TempHome home;
  for (const Case &c : cases) {
    const QString path = home.file("work.pfx");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(build(c.plan));
    file.close();
    std::optional<CertInfo> info;
    EXPECT_EQ(RSAUtility(services).loadPfx(path, QString::fromUtf8(kPassword), &info), c.code)
        << c.what;
  }
}
}  // namespace
