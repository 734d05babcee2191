#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// What tells whether a file still holds the bytes it held when recorded: size and modification
// time first (cheap), the SHA-256 of its contents when those differ.
struct FileFingerprint {
  qint64 size = -1;
  QDateTime modified;
  QString sha256;  // lower-case hexadecimal

  // None when the file cannot be read.
  static std::optional<FileFingerprint> of(const QString &path);
  // The file at path holds the same bytes as this fingerprint says.
  bool matches(const QString &path) const;
};
