/*
 * Checks the text encoders of CommonUtility against fixed results: Base64 in both directions,
 * upper-case hex and percent-encoding. The tests share one utility object, built over a file-wide
 * CoreServices that has to be declared before it, because objects in one source file are
 * initialised in order. Nothing is written to disk.
 */
#include <gtest/gtest.h>

#include "common/CommonUtility.h"
#include "common/CoreServices.h"

namespace {
CoreServices services;
const CommonUtility util(services);

QString b64Of(const QByteArray &bytes) {
  return util.base64Encode(reinterpret_cast<const unsigned char *>(bytes.constData()),
                           int32_t(bytes.size()));
}

TEST(Codec, Base64LengthsAndPadding) {
  EXPECT_EQ(b64Of(""), QString(""));
  EXPECT_EQ(b64Of("a"), "YQ==");
  EXPECT_EQ(b64Of("ab"), "YWI=");
  EXPECT_EQ(b64Of("abc"), "YWJj");
  // Four bytes need two groups of three, and each group gives four characters: 8 with padding.
  EXPECT_EQ(b64Of("abcd").size(), 8);
  EXPECT_EQ(util.base64Encode(nullptr, -1), QString(""));
  // The result is 6668 characters long, far past the length at which MIME-style encoders break
  // lines.
  EXPECT_FALSE(b64Of(QByteArray(5000, 'x')).contains(u'\n'));
  EXPECT_EQ(util.base64Encode(QString("é")), "w6k=");
}

TEST(Codec, Base64DecodeRefusesAnythingButCleanText) {
  EXPECT_EQ(util.base64Decode("YWJj"), QByteArray("abc"));
  // In turn: an inner space, a trailing line break, a length that is no multiple of four, too much
  // padding, a foreign character, and text after the padding.
  for (const char *bad : {"YW Jj", "YWJj\n", "YWJ", "Y===", "YW*j", "YQ=a"}) {
    EXPECT_FALSE(util.base64Decode(QString::fromLatin1(bad)).has_value()) << bad;
  }
  EXPECT_FALSE(util.base64Decode(QString("YWJé")).has_value());
  // Accepts either an absent result or an empty one.
  EXPECT_EQ(util.base64Decode("").value_or(QByteArray()).size(), 0);
}

TEST(Codec, HexIsUpperCase) {
  const unsigned char bytes[] = {0x0A, 0xFF, 0xbc};
  EXPECT_EQ(util.hexEncode(bytes, 3), "0AFFBC");
  EXPECT_EQ(util.hexEncode(bytes, 0), QString(""));
}

TEST(Codec, UrlEncodeEscapesAllButUnreserved) {
  // Text is escaped by its UTF-8 bytes, so é (C3 A9) becomes two escapes, and a space becomes %20
  // rather than a plus sign.
  EXPECT_EQ(util.urlEncode("a b+c/é"), "a%20b%2Bc%2F%C3%A9");
  EXPECT_EQ(util.urlEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(util.urlEncode("!*'();:@&=+$,/?%#[]"),
            "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
}
}  // namespace
