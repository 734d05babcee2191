#include "pki/X509NameText.h"

#include <QByteArray>
#include <QStringDecoder>

#include "pki/OpenSslTypes.h"

namespace {
std::optional<QString> strictUtf8(const QByteArray &bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

QByteArray upToFirstZero(QByteArray bytes) {
  const qsizetype zero = bytes.indexOf('\0');
  if (zero >= 0) bytes.truncate(zero);
  return bytes;
}

// Stored bytes are read as UTF-8. Wide string types (BMP, Universal) and bytes that are not
// UTF-8 (a T61String in Latin-1, say) are converted from their ASN.1 type instead, so that a
// name never comes back empty or garbled merely because of how it was encoded.
QString stringText(const ASN1_STRING *value) {
  const int type = ASN1_STRING_type(value);
  const QByteArray stored(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value)),
                          ASN1_STRING_length(value));
  const QByteArray head = upToFirstZero(stored);
  if (type != V_ASN1_BMPSTRING && type != V_ASN1_UNIVERSALSTRING) {
    if (auto text = strictUtf8(head)) return *text;
  }
  unsigned char *raw = nullptr;
  const int length = ASN1_STRING_to_UTF8(&raw, value);
  const ossl::Bytes converted(raw);
  if (length >= 0) {
    const QByteArray utf8(reinterpret_cast<const char *>(converted.get()), length);
    if (auto text = strictUtf8(upToFirstZero(utf8))) return *text;
  }
  return QString::fromUtf8(head);
}

void appendPart(QString *line, const char *label, const QString &value) {
  if (value.isEmpty()) return;
  *line += QStringLiteral(", ") + QLatin1String(label) + u'=' + value;
}
}  // namespace

QString X509NameText::entry(const X509_NAME *name, int nid) {
  if (!name) return QString("");
  const int index = X509_NAME_get_index_by_NID(name, nid, -1);
  if (index < 0) return QString("");
  const ASN1_STRING *value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
  if (!value || ASN1_STRING_length(value) <= 0) return QString("");
  return stringText(value);
}

QString X509NameText::oneLine(const X509_NAME *name) {
  QString line = QStringLiteral("CN=") + entry(name, NID_commonName);
  appendPart(&line, "OU", entry(name, NID_organizationalUnitName));
  appendPart(&line, "O", entry(name, NID_organizationName));
  appendPart(&line, "L", entry(name, NID_localityName));
  appendPart(&line, "S", entry(name, NID_stateOrProvinceName));
  appendPart(&line, "C", entry(name, NID_countryName));
  return line;
}
