#pragma once

#include <openssl/pkcs12.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

class SystemLog;

// Writes a PKCS#12 as DER, owner-only, replacing the file only once the new one is complete.
class Pkcs12Writer {
 public:
  // 0 when written; 1 when there is nothing to write or the write fails (old file untouched),
  // 52113 on a full disk, 52115 at the file-size limit, 52117 when the path is a link.
  static int32_t write(const SystemLog &log, PKCS12 *p12, const QString &path);
  // The DER encoding; none when it gives no bytes.
  static std::optional<QByteArray> der(PKCS12 *p12);
};
