#pragma once

#include <QString>
#include <chrono>

// One writer per certificate file, across processes: an exclusive advisory lock (flock) on a
// lock file in the private working folder, named from a hash of the file's canonical path.
// Whoever writes or replaces a certificate file holds it from before reading the old file
// until after the rename (and, for an issued certificate, until the gateway has been told).
class CertificateFileLock {
 public:
  static constexpr std::chrono::milliseconds kWait{3000};

  // Waits up to `wait` for the lock; locked() tells whether it was had.
  explicit CertificateFileLock(const QString &path, std::chrono::milliseconds wait = kWait);
  ~CertificateFileLock();
  CertificateFileLock(const CertificateFileLock &) = delete;
  CertificateFileLock &operator=(const CertificateFileLock &) = delete;

  bool locked() const { return fd_ >= 0; }

  // The lock file of a certificate file (the same for every spelling of its path).
  static QString lockFileOf(const QString &path);
  static QString busyMessage();

 private:
  int fd_ = -1;
};
