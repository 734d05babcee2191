/*
 * Reads a PKCS#12 file into memory and puts its key and certificates into an NSS slot. The caller
 * fills an Input with read, then hands it to run with the slot of a signed-in session. run first
 * looks for the same certificate with its key and imports when there is none. During the import
 * NSS calls back into renameLeaf and onCollision to settle nicknames.
 */
#include "platform/nss/NssPkcs12Import.h"

#include "common/BoundedFile.h"
#include "common/SystemLog.h"
#include "pki/Pkcs12Reader.h"
#include "platform/nss/NssSlotCertificates.h"

namespace {
// PKCS#12 passwords are BMPStrings: UTF-16 big-endian with a closing zero.
QByteArray bmpPassword(const QString &password) {
  // "ab" becomes 00 61 00 62 00 00, the (2 + 1) * 2 bytes reserved; an empty password is the two
  // closing zeros alone. A character above U+FFFF goes in as its two surrogates.
  QByteArray bytes;
  bytes.reserve((password.size() + 1) * 2);
  for (const QChar c : password) {
    bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
  }
  bytes.append('\0').append('\0');
  return bytes;
}

// Overwrites the password's bytes when the scope ends, on early returns too.
struct WipedBytes {
  QByteArray bytes;
  ~WipedBytes() { bytes.fill('\0'); }
};

// The extra byte holds the closing zero that QByteArray keeps after its data, so "abc" makes an
// item of 4 bytes. The callbacks hand the item over to NSS; null means the allocation failed.
SECItem *nicknameItem(const QByteArray &nickname) {
  SECItem *item = nss::api().SECITEM_AllocItem(nullptr, nullptr, unsigned(nickname.size() + 1));
  if (!item) return nullptr;
  item->type = siAsciiString;
  memcpy(item->data, nickname.constData(), size_t(nickname.size()) + 1);
  return item;
}

// NSS allocates the CN, so it is copied and then released through PORT_Free. A subject without a
// CN gives its whole name instead, or an empty nickname when there is none.
QByteArray commonName(const CERTCertificate &cert) {
  const nss::CharsPtr cn(nss::api().CERT_GetCommonName(&cert.subject));
  return cn ? QByteArray(cn.get()) : QByteArray(cert.subjectName ? cert.subjectName : "");
}

// The key's certificate takes its CN as nickname; the others keep what the file gives them.
SECStatus renameLeaf(const CERTCertificate *cert, const SECItem *, SECItem **newNickname,
                     void *arg) {
  *newNickname = nullptr;
  const auto *leafDer = static_cast<const QByteArray *>(arg);
  // Wraps the certificate's bytes without copying them, for the comparison below.
  const QByteArray der = QByteArray::fromRawData(reinterpret_cast<const char *>(cert->derCert.data),
                                                 qsizetype(cert->derCert.len));
  // Success with a null nickname tells NSS to leave this certificate's name alone.
  if (der != *leafDer) return SECSuccess;
  *newNickname = nicknameItem(commonName(*cert));
  // Failure here makes the rename step fail, and the import with it, rather than store the key's
  // certificate under another name.
  return *newNickname ? SECSuccess : SECFailure;
}

// The CN names another subject's certificate in this database: the serial tells them apart.
SECItem *onCollision(SECItem *, PRBool *cancel, void *arg) {
  *cancel = PR_FALSE;
  const auto *cert = static_cast<const CERTCertificate *>(arg);
  if (!cert) return nullptr;
  // For the CN "Alice" and the serial bytes 0A 1F the new nickname is "Alice (0A1F)".
  const QByteArray serial = QByteArray(reinterpret_cast<const char *>(cert->serialNumber.data),
                                       qsizetype(cert->serialNumber.len))
                                .toHex()
                                .toUpper();
  return nicknameItem(commonName(*cert) + " (" + serial + ")");
}
}  // namespace

// Opening the file through Pkcs12Reader first checks the password and yields the key's
// certificate; the raw bytes follow for NSS to decode itself. The input is not touched until both
// have worked.
bool NssPkcs12Import::read(const QString &pfxFilePath, const QString &pfxFilePwd, Input *input) {
  ossl::Pkcs12Ptr p12;
  Pkcs12Reader::Contents contents;
  if (Pkcs12Reader::open(pfxFilePath, pfxFilePwd.toUtf8(), &p12, &contents) != 0) return false;
  unsigned char *der = nullptr;
  const int size = i2d_X509(contents.cert.get(), &der);
  // i2d_X509 allocates the buffer because der starts as null; the owner is set up before the first
  // return that follows.
  const ossl::Bytes owned(der);
  const auto pfx = BoundedFile::read(pfxFilePath, BoundedFile::Kind::Pkcs12);
  if (size <= 0 || !pfx) return false;
  input->leafDer = QByteArray(reinterpret_cast<const char *>(der), size);
  input->pfx = *pfx;
  input->password = pfxFilePwd;
  return !input->pfx.isEmpty();
}

NssStatus NssPkcs12Import::run(const SystemLog &log, PK11SlotInfo *slot, const Input &input,
                               NssFailure *failure) {
  *failure = NssFailure::None;
  // Checked before anything is written, so installing the same file twice leaves the database
  // unchanged.
  if (alreadyPresent(slot, input.leafDer)) return NssStatus::AlreadyPresent;
  return import(log, slot, input, failure) ? NssStatus::Imported : NssStatus::Failed;
}

bool NssPkcs12Import::alreadyPresent(PK11SlotInfo *slot, const QByteArray &leafDer) {
  SECItem der{siBuffer, reinterpret_cast<unsigned char *>(const_cast<char *>(leafDer.constData())),
              unsigned(leafDer.size())};
  // A temporary certificate, only to read the issuer and serial as NSS compares them; it is
  // released before the import.
  const NssLibrary &api = nss::api();
  // The last argument makes NSS copy the DER, so the certificate does not lean on the caller's
  // bytes.
  const nss::CertPtr leaf(
      api.CERT_NewTempCertificate(api.CERT_GetDefaultCertDB(), &der, nullptr, PR_FALSE, PR_TRUE));
  // A certificate that NSS cannot parse counts as absent, which leaves the import to report the
  // trouble.
  if (!leaf) return false;
  const auto found = NssSlotCertificates::matching(slot, [&](const CERTCertificate &cert) {
    return NssSlotCertificates::sameIssuerAndSerial(cert, *leaf);
  });
  // A certificate stored without its key does not count as present: the import then goes on to
  // bring the key.
  for (const nss::CertPtr &cert : found) {
    if (nss::PrivateKeyPtr(api.PK11_FindKeyByAnyCert(cert.get(), nullptr))) return true;
  }
  return false;
}

bool NssPkcs12Import::import(const SystemLog &log, PK11SlotInfo *slot, const Input &input,
                             NssFailure *failure) {
  const NssLibrary &api = nss::api();
  // The decoder keeps a pointer to the password until it is finished, for the key bags.
  WipedBytes password{bmpPassword(input.password)};
  SECItem passwordItem{siBuffer, reinterpret_cast<unsigned char *>(password.bytes.data()),
                       unsigned(password.bytes.size())};
  // Declared after the password and so destroyed before it: the decoder is finished while those
  // bytes are still intact, and then they are wiped.
  const nss::DecoderPtr decoder(api.SEC_PKCS12DecoderStart(&passwordItem, slot, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr));
  QByteArray pfx = input.pfx;  // the decoder wants writable bytes; the caller's stay as read
  // The order matters: all bytes are fed in before the verification, which checks the file's
  // integrity with the password. A decoder that could not start ends here as an unreadable file
  // too.
  const bool decoded =
      decoder &&
      api.SEC_PKCS12DecoderUpdate(decoder.get(), reinterpret_cast<unsigned char *>(pfx.data()),
                                  static_cast<unsigned long>(pfx.size())) == SECSuccess &&
      api.SEC_PKCS12DecoderVerify(decoder.get()) == SECSuccess;
  if (!decoded) {
    log.write(QStringLiteral("nss pkcs12 decode failed: %1").arg(api.PORT_GetError()));
    *failure = NssFailure::UnreadableFile;
    return false;
  }
  // Names are settled before the bags are validated, where onCollision may change them again, and
  // the import comes last. The first failing step stops the chain.
  const bool imported =
      api.SEC_PKCS12DecoderRenameCertNicknames(
          decoder.get(), renameLeaf, const_cast<QByteArray *>(&input.leafDer)) == SECSuccess &&
      api.SEC_PKCS12DecoderValidateBags(decoder.get(), onCollision) == SECSuccess &&
      api.SEC_PKCS12DecoderImportBags(decoder.get()) == SECSuccess;
  if (!imported) {
    log.write(QStringLiteral("nss pkcs12 import failed: %1").arg(api.PORT_GetError()));
    *failure = NssFailure::DatabaseError;
  }
  return imported;
}
