#pragma once

#include <functional>
#include <vector>

#include "platform/nss/NssTypes.h"

// The certificates stored in one database (slot), found by a test on each.
class NssSlotCertificates {
 public:
  static std::vector<nss::CertPtr> matching(
      PK11SlotInfo *slot, const std::function<bool(const CERTCertificate &)> &test);
  // The same issuer (DER name) and serial number (DER integer contents).
  static bool sameIssuerAndSerial(const CERTCertificate &a, const CERTCertificate &b);
};
