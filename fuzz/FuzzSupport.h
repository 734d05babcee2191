#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "PeerCipher.h"

class CoreServices;

// Shared by the libFuzzer targets: the input as fields, a scratch folder and the test keys.
namespace fuzz {

// The input cut at each NUL byte; missing fields are empty.
class Fields {
 public:
  Fields(const uint8_t *data, size_t size);
  QByteArray bytes(qsizetype index) const;
  QString text(qsizetype index) const;  // UTF-8, invalid sequences as U+FFFD
  qsizetype count() const { return fields_.size(); }

 private:
  QList<QByteArray> fields_;
};

QByteArray bytesOf(const uint8_t *data, size_t size);

// A folder that lives as long as the process; files written there are the inputs of code
// that only reads files.
QString scratchPath(const QString &name);
void writeFile(const QString &path, const QByteArray &bytes);

// The committed test key pair of the gateway's message ciphers (never a real gateway's), the
// gateway's side of them with its private key, and the session key the seeds are made with.
QString gatewayPrivateKeyPath();
QString gatewayPublicKeyPath();
const PeerCipher &gateway();
QByteArray sessionKey();

// The client's log and slow-step runner, one for the whole run as a client program has.
CoreServices &services();

// A broken invariant is a finding: libFuzzer keeps the input.
[[noreturn]] void fail(const char *what);
inline void check(bool ok, const char *what) {
  if (!ok) fail(what);
}

}  // namespace fuzz
