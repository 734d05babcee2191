#pragma once

#include <QByteArray>
#include <QString>

#include "platform/nss/NssDatabase.h"
#include "platform/nss/NssDatabaseAccess.h"
#include "platform/nss/NssPkcs12Import.h"

class CoreServices;
class SystemLog;

// A renewed certificate takes the place of the earlier ones of its subject from its issuer: a
// browser that picks a certificate by itself would otherwise go on presenting an old one.
class NssCertificateRenewal {
 public:
  NssCertificateRenewal(CoreServices &services, NssPasswordPrompt &prompt);

  // Each database that holds an earlier certificate of the file's subject and issuer gets the
  // file's key and certificate and loses the earlier certificates and their keys: Replaced.
  // The other databases are left alone (NotPresent), unopened ones too; Locked or Failed with
  // the reason where the earlier certificate had to stay.
  NssReport replaceEarlier(const NssDatabaseList &databases, const QString &pfxFilePath,
                           const QString &pfxFilePwd);

  // In a signed-in database: imports the file (unless it is there), then deletes the earlier
  // certificates. Replaced when one went, else the import's status.
  static NssStatus install(const SystemLog &log, PK11SlotInfo *slot,
                           const NssPkcs12Import::Input &input, NssFailure *failure);
  // A certificate with the leaf's subject and issuer, another serial, issued no later.
  static bool holdsEarlier(PK11SlotInfo *slot, const QByteArray &leafDer);

 private:
  // Deletes them; false when one could not be.
  static bool removeEarlier(PK11SlotInfo *slot, const QByteArray &leafDer, bool *removedAny);

  const SystemLog &log_;
  NssDatabaseAccess access_;
};
