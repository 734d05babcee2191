/*
 * Copies the file about to be replaced to a name beside it, unless it is empty or holds the
 * certificate being saved. The copy is named after the old serial, or after a hash of the content
 * when no password opens the file.
 */
#include "flows/PreviousCertificateFile.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "common/FileStore.h"
#include "pki/RSAUtility.h"

namespace {
constexpr qint64 kMaxFileBytes = 64 << 20;

std::optional<QString> serialOf(const QString &path, const QStringList &passwords) {
  const RSAUtility pki;
  for (const QString &password : passwords) {
    std::optional<CertInfo> info;
    if (pki.loadPfx(path, password, &info) == 0 && info)
      return info->value(QStringLiteral("serial"));
  }
  return std::nullopt;
}
}  // namespace

// With tag 1A, "my.p12" becomes "my.1A.p12" and "cert" becomes "cert.1A". A leading dot is not
// taken for an extension, so ".p12" becomes ".p12.1A".
QString PreviousCertificateFile::keptName(const QString &path, const QString &tag) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString kept = dot > 0 ? name.left(dot) + u'.' + tag + name.mid(dot) : name + u'.' + tag;
  return info.absolutePath() + u'/' + kept;
}

PreviousCertificateFile::Kept PreviousCertificateFile::keep(const QString &path,
                                                            const QString &newSerial,
                                                            const QStringList &passwords) {
  if (!QFileInfo(path).isFile()) return {};
  const auto bytes = FileStore::read(path, kMaxFileBytes);
  // A file that cannot be read cannot be kept, so the caller must not replace it.
  if (!bytes) return {false, std::nullopt, false};
  if (bytes->isEmpty()) return {};
  const auto serial = serialOf(path, passwords);
  if (serial && *serial == newSerial) return {};
  const QString tag =
      serial
          ? *serial
          : QStringLiteral("unread-") +
                QString::fromLatin1(
                    QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex().left(12));
  // The same old file yields the same tag, so repeated saves find the earlier copy instead of
  // piling up new ones.
  const QString kept = keptName(path, tag);
  // created is false here, so that a caller undoing a failed save leaves this earlier copy in
  // place.
  if (QFileInfo::exists(kept)) return {true, kept, false};
  if (!FileStore::save(kept, *bytes, FileStore::Access::OwnerOnly))
    return {false, std::nullopt, false};
  return {true, kept, true};
}
