#include "pki/KeyFileSearch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QUtf8StringView>
#include <cerrno>

#include "pki/RsaModulus.h"

namespace {
constexpr qsizetype kMaxKeyFileBytes = 1 << 20;

// Plain system calls: the search reads hundreds of small files, and QFile's set-up per file
// costs about as much as reading the modulus itself.
class FileDescriptor {
 public:
  explicit FileDescriptor(const QString &path)
      : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;

  std::optional<QByteArray> readAll() const {
    if (fd_ < 0) return std::nullopt;
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n == 0) return bytes;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;  // also a folder
      bytes.append(buffer, n);
      if (bytes.size() > kMaxKeyFileBytes) return std::nullopt;  // no key file is this large
    }
  }

 private:
  int fd_;
};
}  // namespace

KeyFileSearch::KeyFileSearch(const X509 *cert) : modulus_(RsaModulus::ofCertificate(cert)) {}

KeyFileSearch::Verdict KeyFileSearch::check(const QString &path, QByteArray *pem) const {
  auto bytes = FileDescriptor(path).readAll();
  if (!bytes || bytes->isEmpty() || !QUtf8StringView(*bytes).isValidUtf8()) {
    return Verdict::Unreadable;
  }
  if (modulus_) {
    const auto keyModulus = RsaModulus::ofPrivateKeyPem(*bytes);
    if (keyModulus && *keyModulus != *modulus_) return Verdict::Mismatch;
  }
  *pem = std::move(*bytes);
  return Verdict::Candidate;
}
