/*
 * Pops the calling thread's queued OpenSSL errors, oldest first, and joins their texts behind the
 * context; with an empty queue nothing is written.
 */
#include "pki/OpenSslErrors.h"

#include <openssl/err.h>

#include "common/SystemLog.h"

void logOpenSslErrors(const SystemLog &log, const char *context) {
  QString reasons;
  while (unsigned long code = ERR_get_error()) {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    if (!reasons.isEmpty()) reasons += QStringLiteral("; ");
    reasons += QString::fromLatin1(buffer);
  }
  if (!reasons.isEmpty()) log.write(QString::fromLatin1(context) + QStringLiteral(": ") + reasons);
}
