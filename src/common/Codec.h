#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// Hexadecimal, base64 and URL percent-encoding.
class Codec {
 public:
  static QString hexEncode(const unsigned char *data, int32_t size);
  static QString base64Encode(const unsigned char *data, int32_t size);
  // Standard alphabet with "=" padding; white space, line breaks or bad padding give none.
  static std::optional<QByteArray> base64Decode(const QString &text);
  // Every byte of the UTF-8 form except A-Z a-z 0-9 - . _ ~ as %XX (upper case).
  static QString urlEncode(const QString &text);
};
