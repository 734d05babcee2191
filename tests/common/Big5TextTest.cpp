// Big5 decoding against bytes made by other encoders (tests/common/data/make-big5-samples.py).
#include <gtest/gtest.h>

#include <QFile>

#include "common/Big5Text.h"
#include "common/CommonUtility.h"
#include "common/CoreServices.h"

namespace {
// Reads a sample file from the source tree, so the tests do not depend on the current folder. A
// file that cannot be opened is recorded as a failure and gives empty bytes; ASSERT_TRUE cannot be
// used here because it needs a function returning void.
QByteArray data(const QString &name) {
  QFile file(QStringLiteral(VARO_SOURCE_DIR "/tests/common/data/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return file.readAll();
}

TEST(Big5Text, DecodesWhatOtherEncodersWrote) {
  // Python's cp950: standard Big5, ETEN kana/Cyrillic/enclosed numbers, code page 950 additions.
  EXPECT_EQ(Big5Text::decode(data("big5-sample.bin")), QString::fromUtf8(data("big5-sample.txt")));
  // Every ETEN pair C6A1-C7FC, in order.
  EXPECT_EQ(Big5Text::decode(data("big5-eten-region.bin")),
            QString::fromUtf8(data("big5-eten-region.txt")));
  // glibc iconv's BIG5.
  EXPECT_EQ(Big5Text::decode(data("big5-iconv.bin")), QString("中文訊息碁"));
  EXPECT_EQ(Big5Text::decode("\xC6\xA1\xF9\xD6"), QString("ヾ碁"));
}

// Fixes how many bytes one replacement character stands for. An unmapped pair such as 81 40 is
// used up whole and gives one U+FFFD. A lead byte followed by a space gives U+FFFD for the lead
// byte alone, and the space is decoded as itself.
TEST(Big5Text, UnknownBytesBecomeReplacementAndTheRestStays) {
  const QString r(QChar(0xFFFD));
  const struct {
    const char *name;
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"user-defined area", "a\x81\x40z", "a" + r + "z"},
      {"ETEN area past the table", "a\xC8\xA1z", "a" + r + "z"},
      {"private-use area of code page 950", "a\xFA\x40z", "a" + r + "z"},
      {"lead byte with an ASCII trail", "a\xA4 z", "a" + r + " z"},
      {"byte that leads nothing", "a\xFFz", "a" + r + "z"},
      {"lead byte at the end", "a\xA4", "a" + r},
  };
  // The case name is printed on failure, since the raw bytes would be hard to tell apart.
  for (const auto &c : cases) EXPECT_EQ(Big5Text::decode(c.bytes), c.text) << c.name;
  EXPECT_EQ(Big5Text::decode(""), QString(""));
}

TEST(Big5Text, OneRarePairNeverLosesTheReply) {
  // The message holds A4 A4 (中), the unmapped pair 81 40, and A4 E5 (文).
  const QByteArray reply =
      "<Root><rtnCode>E7</rtnCode><rtnMsg>\xA4\xA4\x81\x40\xA4\xE5</rtnMsg>"
      "</Root>";
  std::optional<QString> code, msg;
  CoreServices services;
  // Decoding runs before parsing, so a decoder that gave up on the bad pair would lose the return
  // code E7 along with the message.
  ASSERT_TRUE(CommonUtility(services).getXmlDoc(CommonUtility::decodeBig5(reply), &code, &msg));
  EXPECT_EQ(code, QString("E7"));
  EXPECT_EQ(msg, QString("中") + QChar(0xFFFD) + "文");
}
}  // namespace
