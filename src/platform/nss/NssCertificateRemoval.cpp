/*
 * Finds certificates in a slot by common name and issuer and deletes them with their private keys.
 * run() collects the matches first and then passes them to remove(), which the renewal code also
 * calls with its own list and a key to spare.
 */
#include "platform/nss/NssCertificateRemoval.h"

#include "pki/OpenSslTypes.h"
#include "pki/SubjectName.h"
#include "pki/X509NameText.h"
#include "platform/nss/NssSlotCertificates.h"

bool NssCertificateRemoval::matches(const CERTCertificate &cert, const QString &issuer,
                                    const QString &cn) {
  const nss::CharsPtr common(nss::api().CERT_GetCommonName(&cert.subject));
  if (!common || QString::fromUtf8(common.get()) != cn) return false;
  // d2i_X509 moves the pointer it is given, so it gets a copy and the certificate's own stays put.
  const unsigned char *der = cert.derCert.data;
  const ossl::X509Ptr x509(d2i_X509(nullptr, &der, long(cert.derCert.len)));
  return x509 && SubjectName::same(X509NameText::oneLine(X509_get_issuer_name(x509.get())), issuer);
}

NssStatus NssCertificateRemoval::run(PK11SlotInfo *slot, const QString &issuer, const QString &cn,
                                     NssFailure *failure) {
  *failure = NssFailure::None;
  if (cn.isEmpty()) return NssStatus::NotPresent;
  const auto found = NssSlotCertificates::matching(
      slot, [&](const CERTCertificate &cert) { return matches(cert, issuer, cn); });
  if (found.empty()) return NssStatus::NotPresent;
  if (remove(found)) return NssStatus::Removed;
  *failure = NssFailure::DatabaseError;
  return NssStatus::Failed;
}

bool NssCertificateRemoval::remove(const std::vector<nss::CertPtr> &certs, const SECItem *keep) {
  const NssLibrary &api = nss::api();
  bool removed = true;
  for (const nss::CertPtr &cert : certs) {
    // The key is looked up through the certificate, so this comes before the certificate is
    // deleted.
    nss::PrivateKeyPtr key(api.PK11_FindKeyByAnyCert(cert.get(), nullptr));
    if (key && keep) {
      const nss::ItemPtr id(api.PK11_GetLowLevelKeyIDForPrivateKey(key.get()));
      // reset() only drops our handle; the key itself stays in the database.
      if (id && api.SECITEM_ItemsAreEqual(id.get(), keep)) key.reset();
    }
    // The call stands left of && so that one failure does not stop the remaining deletions.
    removed = api.SEC_DeletePermCertificate(cert.get()) == SECSuccess && removed;
    // Deleting the key also frees our handle of it.
    if (key) {
      removed = api.PK11_DeleteTokenPrivateKey(key.release(), PR_TRUE) == SECSuccess && removed;
    }
  }
  return removed;
}
