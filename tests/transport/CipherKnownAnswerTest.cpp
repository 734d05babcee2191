// Known answers made by the openssl command line, not by our code.
#include <gtest/gtest.h>

#include "common/CoreServices.h"
#include "common/GatewaySettings.h"
#include "common/TransportState.h"
#include "pki/RSAUtility.h"
#include "support/OpensslCli.h"
#include "support/TempHome.h"
#include "support/TestKeys.h"

namespace {
const QByteArray kSessionKey = "0123456789abcdefEXTRA";  // only the first 16 bytes count

class CipherKnownAnswer : public ::testing::Test {
 protected:
  // Public-key operations use the public half of the pair whose private half signedBlock() and the
  // decryption below use.
  void SetUp() override { settings.setPublicKeyFile(TestKeys::get().gatewayPublic); }
  RSAUtility pki() { return RSAUtility(transport); }

  // The private-key operation (PKCS#1 v1.5 type 1) as the gateway does it, by openssl.
  QByteArray signedBlock(const QByteArray &plain) {
    const auto r = runOpenssl({"pkeyutl", "-sign", "-inkey", TestKeys::get().gatewayPrivate,
                               "-pkeyopt", "rsa_padding_mode:pkcs1"},
                              plain);
    EXPECT_TRUE(r.ok()) << r.err.constData();
    // A 2048-bit key gives blocks of 2048 / 8 = 256 bytes, whatever the length of the input.
    EXPECT_EQ(r.out.size(), 256);
    return r.out;
  }

  // The transport is constructed from the settings and services, so it has to be declared after
  // them.
  CoreServices services;
  GatewaySettings settings;
  TransportState transport{settings, services};
};

TEST_F(CipherKnownAnswer, AesMatchesOpensslUnderFixedIv) {
  // The text takes 17 bytes in UTF-8 (11 ASCII and two characters of 3), so it is padded to 32 and
  // covers two chained blocks as well as non-ASCII input.
  const QString text = "A123456789 簽章";
  // openssl wants key and IV in hex, and -A keeps the Base64 on one line so that the strings
  // compare directly.
  const auto r = runOpenssl({"enc", "-aes-128-cbc", "-K", kSessionKey.left(16).toHex(), "-iv",
                             QByteArray("7391846025736184").toHex(), "-base64", "-A"},
                            text.toUtf8());
  ASSERT_TRUE(r.ok()) << r.err.constData();
  EXPECT_EQ(pki().encryptAndB64WithAes(kSessionKey, text), QString::fromLatin1(r.out.trimmed()));
  const auto plain = pki().decryptWithAes(kSessionKey, QByteArray::fromBase64(r.out));
  EXPECT_EQ(plain, text.toUtf8());
}

TEST_F(CipherKnownAnswer, AesRefusesBadPaddingShortKeyAndBadLength) {
  const QByteArray cipher =
      QByteArray::fromBase64(pki().encryptAndB64WithAes(kSessionKey, "hello").toLatin1());
  QByteArray corrupt = cipher;
  // "hello" pads to one 16-byte block, so changing its last cipher byte garbles the whole
  // decrypted block, padding included. Key, IV and text are fixed, so the outcome is the same on
  // each run.
  corrupt[corrupt.size() - 1] = char(corrupt.at(corrupt.size() - 1) ^ 0x5A);
  EXPECT_FALSE(pki().decryptWithAes(kSessionKey, corrupt));
  // 15 bytes is not a multiple of the 16-byte block.
  EXPECT_FALSE(pki().decryptWithAes(kSessionKey, cipher.left(15)));
  EXPECT_FALSE(pki().decryptWithAes(kSessionKey, QByteArray()));
  EXPECT_FALSE(pki().decryptWithAes("short", cipher));
  // The two directions report failure differently: encryption returns an empty string, decryption
  // no value.
  EXPECT_EQ(pki().encryptAndB64WithAes("short", "x"), QString(""));
}

TEST_F(CipherKnownAnswer, PublicKeyReplyOfOneAndTwoBlocks) {
  const QByteArray first = "<Root><rtnCode>0</rtnCode>";
  const QByteArray second = "<rtnMsg>ok</rtnMsg></Root>";
  EXPECT_EQ(pki().decryptWithPublicKey(signedBlock(first)), first);
  // A long reply arrives as 256-byte blocks that are decrypted one by one and joined in order;
  // neither half is a complete document alone.
  EXPECT_EQ(pki().decryptWithPublicKey(signedBlock(first) + signedBlock(second)), first + second);
}

TEST_F(CipherKnownAnswer, BadBlockIsSkippedButAllBadFails) {
  const QByteArray good = signedBlock("kept");
  // The junk has the right length, so it is cut as a block of its own and the good one after it
  // stays aligned.
  const QByteArray junk(256, '\x42');
  EXPECT_EQ(pki().decryptWithPublicKey(junk + good), QByteArray("kept"));
  EXPECT_FALSE(pki().decryptWithPublicKey(junk + junk));
  EXPECT_FALSE(pki().decryptWithPublicKey(QByteArray()));
}

TEST_F(CipherKnownAnswer, PublicKeyValueDecryptsWithOpensslAndIsRandomised) {
  // PKCS#1 v1.5 padding takes at least 11 bytes, so a 256-byte block holds at most 245.
  const QString value = QString(245, u'x');
  const QString a = pki().encryptAndB64WithPublicKey(value);
  const QString b = pki().encryptAndB64WithPublicKey(value);
  // Base64 turns 256 bytes into 86 groups of 4 characters, which is 344.
  EXPECT_EQ(a.size(), 344);
  // The padding is random, so equal values must encrypt differently.
  EXPECT_NE(a, b);
  const auto r = runOpenssl({"pkeyutl", "-decrypt", "-inkey", TestKeys::get().gatewayPrivate,
                             "-pkeyopt", "rsa_padding_mode:pkcs1"},
                            QByteArray::fromBase64(a.toLatin1()));
  ASSERT_TRUE(r.ok()) << r.err.constData();
  EXPECT_EQ(r.out, value.toUtf8());
  // One byte over the limit gives an empty string, not a second block.
  EXPECT_EQ(pki().encryptAndB64WithPublicKey(QString(246, u'x')), QString(""));
}
}  // namespace
