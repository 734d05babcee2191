/*
 * Walks the certificates of a slot and returns those that pass the caller's test, each with a
 * reference of its own. An empty result also stands for a list NSS could not provide.
 */
#include "platform/nss/NssSlotCertificates.h"

std::vector<nss::CertPtr> NssSlotCertificates::matching(
    PK11SlotInfo *slot, const std::function<bool(const CERTCertificate &)> &test) {
  std::vector<nss::CertPtr> found;
  const NssLibrary &api = nss::api();
  const nss::CertListPtr list(api.PK11_ListCertsInSlot(slot));
  if (!list) return found;
  for (CERTCertListNode *node = CERT_LIST_HEAD(list.get()); !CERT_LIST_END(node, list.get());
       node = CERT_LIST_NEXT(node)) {
    // The list drops its references on return, so a match needs another one to outlive it.
    if (node->cert && test(*node->cert)) found.emplace_back(api.CERT_DupCertificate(node->cert));
  }
  return found;
}

bool NssSlotCertificates::sameIssuerAndSerial(const CERTCertificate &a, const CERTCertificate &b) {
  const NssLibrary &api = nss::api();
  return api.SECITEM_ItemsAreEqual(&a.derIssuer, &b.derIssuer) &&
         api.SECITEM_ItemsAreEqual(&a.serialNumber, &b.serialNumber);
}
