#include "pki/PreviousCertificateFile.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "common/FileStore.h"
#include "common/SecretBytes.h"
#include "pki/CertInfoBuilder.h"
#include "pki/Pkcs12Reader.h"

namespace {
constexpr qint64 kMaxFileBytes = 64 << 20;

std::optional<QString> serialOf(const QString &path, const QStringList &passwords) {
  for (const QString &password : passwords) {
    Pkcs12Reader::Contents contents;
    if (Pkcs12Reader::open(path, SecretBytes(password), nullptr, &contents) == 0) {
      return CertInfoBuilder::serialText(X509_get0_serialNumber(contents.cert.get()));
    }
  }
  return std::nullopt;
}
}  // namespace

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
  const QString kept = keptName(path, tag);
  if (QFileInfo::exists(kept)) return {true, kept, false};
  if (!FileStore::save(kept, *bytes, FileStore::Access::OwnerOnly))
    return {false, std::nullopt, false};
  return {true, kept, true};
}
