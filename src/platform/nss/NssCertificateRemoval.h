#pragma once

#include <QString>
#include <vector>

#include "platform/nss/NssDatabase.h"
#include "platform/nss/NssTypes.h"

// Deletes certificates and their private keys from a signed-in database. The chain's CA
// certificates stay: other certificates may need them.
class NssCertificateRemoval {
 public:
  // Every certificate of that common name from that issuer (the one-line form
  // "CN=.., O=.., C=.."), whatever its serial: the user's current one and any earlier one.
  // Removed, NotPresent, or Failed with the reason.
  static NssStatus run(PK11SlotInfo *slot, const QString &issuer, const QString &cn,
                       NssFailure *failure);
  static bool matches(const CERTCertificate &cert, const QString &issuer, const QString &cn);
  // False when one of them could not be deleted. A key with the ID `keep` stays (a renewed
  // certificate may go on with the earlier one's key).
  static bool remove(const std::vector<nss::CertPtr> &certs, const SECItem *keep = nullptr);
};
