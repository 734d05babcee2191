#pragma once

#include <openssl/crypto.h>

#include <QByteArray>
#include <QString>

// The UTF-8 bytes of a password, wiped when they go out of use. Copies that Qt or OpenSSL
// make are out of reach; this keeps at least the buffer we own from lingering in memory.
class SecretBytes {
 public:
  explicit SecretBytes(const QString &text) : bytes_(text.toUtf8()) {}
  ~SecretBytes() {
    if (!bytes_.isEmpty()) OPENSSL_cleanse(bytes_.data(), size_t(bytes_.size()));
  }
  SecretBytes(const SecretBytes &) = delete;
  SecretBytes &operator=(const SecretBytes &) = delete;

  operator const QByteArray &() const { return bytes_; }

 private:
  QByteArray bytes_;
};
