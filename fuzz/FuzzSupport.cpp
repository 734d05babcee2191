/*
 * Turns raw fuzzer input into fields and files, and holds the objects the targets share. The
 * scratch folder, cipher and services are function-local statics, built on first use and kept
 * between inputs, so state in them carries over from one input to the next.
 */
#include "FuzzSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "common/CoreServices.h"

namespace fuzz {

Fields::Fields(const uint8_t *data, size_t size) {
  // Empty pieces are kept, so positions stay fixed: "a", NUL, NUL, "b" gives three fields with an
  // empty middle one.
  fields_ = bytesOf(data, size).split('\0');
}

QByteArray Fields::bytes(qsizetype index) const {
  return index < fields_.size() ? fields_.at(index) : QByteArray();
}

QString Fields::text(qsizetype index) const {
  return QString::fromUtf8(bytes(index));
}

QByteArray bytesOf(const uint8_t *data, size_t size) {
  return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

QString scratchPath(const QString &name) {
  static const QTemporaryDir dir;
  if (!dir.isValid()) fail("no scratch folder");
  return dir.filePath(name);
}

void writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    fail("cannot write a scratch file");
}

QString gatewayPrivateKeyPath() {
  return QStringLiteral(VARO_FUZZ_DIR "/keys/gateway-test-key.pem");
}

QString gatewayPublicKeyPath() {
  return QStringLiteral(VARO_FUZZ_DIR "/keys/gateway-test-pub.pem");
}

const PeerCipher &gateway() {
  static const auto cipher = PeerCipher::fromPemFile(gatewayPrivateKeyPath());
  if (!cipher) fail("no gateway test key");
  return *cipher;
}

CoreServices &services() {
  static CoreServices shared;
  return shared;
}

QByteArray sessionKey() {
  return QByteArrayLiteral("fuzz-session-key");
}

void fail(const char *what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  // abort() skips static destructors, so the scratch folder stays on disk after a failed check.
  std::abort();
}

}  // namespace fuzz
