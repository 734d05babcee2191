/*
 * Identifies a file's contents by size and SHA-256 and later checks a path against them.
 */
#include "flows/FileFingerprint.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {
std::optional<QString> sha256Of(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Reads through the device, so the file need not be held in memory whole.
  if (!hash.addData(&file)) return std::nullopt;
  return QString::fromLatin1(hash.result().toHex());
}
}  // namespace

std::optional<FileFingerprint> FileFingerprint::of(const QString &path) {
  const QFileInfo info(path);
  if (!info.isFile()) return std::nullopt;
  const auto digest = sha256Of(path);
  if (!digest) return std::nullopt;
  return FileFingerprint{info.size(), *digest};
}

// The size is compared first, which spares hashing a file of another length. An unreadable file
// yields no digest and so does not match.
bool FileFingerprint::matches(const QString &path) const {
  const QFileInfo info(path);
  if (!info.isFile()) return false;
  // Touched or copied back: the same bytes are the same certificate file.
  return info.size() == size && sha256Of(path) == sha256;
}
