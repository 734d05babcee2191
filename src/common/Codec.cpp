/*
 * Converts bytes to hexadecimal or base64 text, text to percent-encoded form, and strictly padded
 * base64 back to bytes.
 */
#include "common/Codec.h"

#include <QUrl>

QString Codec::hexEncode(const unsigned char *data, int32_t size) {
  if (!data || size <= 0) return QString("");
  return QString::fromLatin1(
      QByteArray::fromRawData(reinterpret_cast<const char *>(data), size).toHex().toUpper());
}

QString Codec::base64Encode(const unsigned char *data, int32_t size) {
  if (!data || size <= 0) return QString("");
  return QString::fromLatin1(
      QByteArray::fromRawData(reinterpret_cast<const char *>(data), size).toBase64());
}

std::optional<QByteArray> Codec::base64Decode(const QString &text) {
  // Tested before toLatin1(), which can't represent every character and would hide what was wrong.
  for (const QChar c : text) {
    if (c.unicode() > 0x7F) return std::nullopt;
  }
  const QByteArray ascii = text.toLatin1();
  // Unpadded text stops here: "QUI" has 3 characters and gives none, "QUI=" gives "AB". Empty text
  // passes and gives empty bytes.
  if (ascii.size() % 4 != 0) return std::nullopt;
  auto result = QByteArray::fromBase64Encoding(
      ascii, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!result) return std::nullopt;
  return std::move(result.decoded);
}

QString Codec::urlEncode(const QString &text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
