#include "platform/nss/NssCertificateRemoval.h"

#include <certdb.h>

#include "pki/CertInfoBuilder.h"
#include "pki/OpenSslTypes.h"
#include "pki/SubjectName.h"
#include "pki/X509NameText.h"
#include "platform/nss/NssSlotCertificates.h"

namespace {
QString normalSerial(const QString &hex) {
  QString serial = hex.trimmed().toUpper();
  while (serial.size() > 1 && serial.startsWith(u'0')) serial.remove(0, 1);
  return serial;
}
}  // namespace

bool NssCertificateRemoval::matches(const CERTCertificate &cert, const QString &issuer,
                                    const QString &hexSerial) {
  const unsigned char *der = cert.derCert.data;
  const ossl::X509Ptr x509(d2i_X509(nullptr, &der, long(cert.derCert.len)));
  if (!x509) return false;
  return normalSerial(CertInfoBuilder::serialText(X509_get0_serialNumber(x509.get()))) ==
             normalSerial(hexSerial) &&
         SubjectName::same(X509NameText::oneLine(X509_get_issuer_name(x509.get())), issuer);
}

NssStatus NssCertificateRemoval::run(PK11SlotInfo *slot, const QString &issuer,
                                     const QString &hexSerial, NssFailure *failure) {
  *failure = NssFailure::None;
  const auto found = NssSlotCertificates::matching(
      slot, [&](const CERTCertificate &cert) { return matches(cert, issuer, hexSerial); });
  if (found.empty()) return NssStatus::NotPresent;
  bool removed = true;
  for (const nss::CertPtr &cert : found) {
    nss::PrivateKeyPtr key(PK11_FindKeyByAnyCert(cert.get(), nullptr));
    removed = SEC_DeletePermCertificate(cert.get()) == SECSuccess && removed;
    // Deleting the key also frees our handle of it.
    if (key) removed = PK11_DeleteTokenPrivateKey(key.release(), PR_TRUE) == SECSuccess && removed;
  }
  if (!removed) *failure = NssFailure::DatabaseError;
  return removed ? NssStatus::Removed : NssStatus::Failed;
}
