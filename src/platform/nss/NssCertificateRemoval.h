#pragma once

#include <QString>

#include "platform/nss/NssDatabase.h"
#include "platform/nss/NssTypes.h"

// Deletes a certificate and its private key from a signed-in database, found by the issuer
// (the one-line form "CN=.., O=.., C=..") and the hexadecimal serial the gateway describes it
// by. The chain's CA certificates stay: other certificates may need them.
class NssCertificateRemoval {
 public:
  // Removed, NotPresent, or Failed with the reason.
  static NssStatus run(PK11SlotInfo *slot, const QString &issuer, const QString &hexSerial,
                       NssFailure *failure);

  static bool matches(const CERTCertificate &cert, const QString &issuer, const QString &hexSerial);
};
