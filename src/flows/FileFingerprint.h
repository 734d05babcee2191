#pragma once

#include <QString>
#include <optional>

// What tells whether a file still holds the bytes it held when recorded: its size, then the
// SHA-256 of its contents. Modification times are not trusted: a rewrite within the file
// system's time granularity keeps the old time.
struct FileFingerprint {
  qint64 size = -1;
  QString sha256;  // lower-case hexadecimal

  // None when the file cannot be read.
  static std::optional<FileFingerprint> of(const QString &path);
  // The file at path holds the same bytes as this fingerprint says.
  bool matches(const QString &path) const;
};
