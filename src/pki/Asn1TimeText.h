#pragma once

#include <openssl/asn1.h>

#include <QString>
#include <optional>

// Certificate validity times as 14-digit local time texts ("yyyyMMddHHmmss").
class Asn1TimeText {
 public:
  // The time's digits taken as UTC (any fraction or offset ignored) and shown in the machine's
  // time zone. None for other types, unmatched texts, impossible dates and years up to 1900.
  static std::optional<QString> toLocal(const ASN1_TIME *time);
};
