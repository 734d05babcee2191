/*
 * Puts a renewed certificate into the databases that hold an earlier one and then deletes the
 * earlier ones. For each database replaceEarlier() hands two callbacks to NssDatabaseAccess:
 * holdsEarlier() decides whether there is anything to do, and install() does it once signed in.
 * Both compare the slot's certificates with the leaf of the PKCS#12 file, which is read once and
 * shared by the databases that follow.
 */
#include "platform/nss/NssCertificateRenewal.h"

#include <QFile>

#include "common/CoreServices.h"
#include "common/SystemLog.h"
#include "platform/nss/NssCertificateRemoval.h"
#include "platform/nss/NssSlotCertificates.h"

namespace {
// The leaf as NSS reads it; the database's own copy when it holds one.
nss::CertPtr leafOf(const QByteArray &leafDer) {
  // SECItem wants a mutable pointer, hence the casts. The last argument, PR_TRUE, makes NSS copy
  // the bytes, so the certificate does not depend on leafDer afterwards; PR_FALSE keeps it out of
  // permanent storage.
  SECItem der{siBuffer, reinterpret_cast<unsigned char *>(const_cast<char *>(leafDer.constData())),
              unsigned(leafDer.size())};
  const NssLibrary &api = nss::api();
  return nss::CertPtr(
      api.CERT_NewTempCertificate(api.CERT_GetDefaultCertDB(), &der, nullptr, PR_FALSE, PR_TRUE));
}

PRTime notBefore(const CERTCertificate &cert) {
  PRTime from = 0, until = 0;
  return nss::api().CERT_GetCertTimes(&cert, &from, &until) == SECSuccess ? from : 0;
}

// The differing serial keeps the leaf itself off the list once it is imported, and the date keeps
// newer certificates. For a leaf with serial 7 valid from March, serial 5 from January is earlier,
// while serial 9 from June is not.
bool earlier(const CERTCertificate &cert, const CERTCertificate &leaf) {
  const NssLibrary &api = nss::api();
  return api.SECITEM_ItemsAreEqual(&cert.derSubject, &leaf.derSubject) &&
         api.SECITEM_ItemsAreEqual(&cert.derIssuer, &leaf.derIssuer) &&
         !api.SECITEM_ItemsAreEqual(&cert.serialNumber, &leaf.serialNumber) &&
         notBefore(cert) <= notBefore(leaf);
}

std::vector<nss::CertPtr> earlierThan(PK11SlotInfo *slot, const CERTCertificate &leaf) {
  return NssSlotCertificates::matching(
      slot, [&](const CERTCertificate &cert) { return earlier(cert, leaf); });
}

// The ID of the key the leaf has in this database, when it has one there.
nss::ItemPtr keyIdOf(PK11SlotInfo *slot, const CERTCertificate &leaf) {
  // Searches the slot's own copies of the leaf, so the import has to come first. A null result
  // means that no key is spared.
  for (const nss::CertPtr &cert :
       NssSlotCertificates::matching(slot, [&](const CERTCertificate &c) {
         return NssSlotCertificates::sameIssuerAndSerial(c, leaf);
       })) {
    const nss::PrivateKeyPtr key(nss::api().PK11_FindKeyByAnyCert(cert.get(), nullptr));
    if (key) return nss::ItemPtr(nss::api().PK11_GetLowLevelKeyIDForPrivateKey(key.get()));
  }
  return nullptr;
}

void logOutcome(const SystemLog &log, const NssOutcome &outcome) {
  log.write(QStringLiteral("nss replace: status %1 reason %2")
                .arg(int(outcome.status))
                .arg(int(outcome.failure)));
}
}  // namespace

NssCertificateRenewal::NssCertificateRenewal(CoreServices &services, NssPasswordPrompt &prompt)
    : log_(services.log()), access_(services, prompt) {}

NssReport NssCertificateRenewal::replaceEarlier(const NssDatabaseList &databases,
                                                const QString &pfxFilePath,
                                                const QString &pfxFilePwd) {
  NssReport report;
  NssPkcs12Import::Input input;
  bool readable = false;
  for (const NssDatabase &database : databases) {
    // No database, nothing earlier in it.
    if (!database.found || !QFile::exists(database.path + QStringLiteral("/cert9.db"))) continue;
    // The file is opened only when a database exists, and after one success the input is reused.
    // After a failure each later database tries again and gets its own UnreadableFile outcome.
    if (!readable && !(readable = NssPkcs12Import::read(pfxFilePath, pfxFilePwd, &input))) {
      report.append({database, NssStatus::Failed, NssFailure::UnreadableFile});
      continue;
    }
    // Creation is off because a new database could hold nothing earlier. The second callback runs
    // before sign-in, so the user is not asked for the password of a database that needs no
    // change.
    report.append(access_.run(
        database, false,
        [&](PK11SlotInfo *slot, NssFailure *failure) {
          return install(log_, slot, input, failure);
        },
        [&](PK11SlotInfo *slot) { return holdsEarlier(slot, input.leafDer); }));
    logOutcome(log_, report.last());
  }
  return report;
}

NssStatus NssCertificateRenewal::install(const SystemLog &log, PK11SlotInfo *slot,
                                         const NssPkcs12Import::Input &input, NssFailure *failure) {
  // The new one first: when it cannot go in, the earlier one stays usable.
  const NssStatus imported = NssPkcs12Import::run(log, slot, input, failure);
  // AlreadyPresent goes on to the clean-up as well: a file installed before may still have earlier
  // certificates beside it. If one goes, the result is Replaced, otherwise it stays
  // AlreadyPresent.
  if (imported == NssStatus::Failed) return imported;
  bool removedAny = false;
  if (!removeEarlier(slot, input.leafDer, &removedAny)) {
    *failure = NssFailure::DatabaseError;
    // The new certificate is in the database at this point; Failed here means that the earlier
    // ones could not all be cleared.
    return NssStatus::Failed;
  }
  return removedAny ? NssStatus::Replaced : imported;
}

bool NssCertificateRenewal::holdsEarlier(PK11SlotInfo *slot, const QByteArray &leafDer) {
  const nss::CertPtr leaf = leafOf(leafDer);
  return leaf && !earlierThan(slot, *leaf).empty();
}

bool NssCertificateRenewal::removeEarlier(PK11SlotInfo *slot, const QByteArray &leafDer,
                                          bool *removedAny) {
  const nss::CertPtr leaf = leafOf(leafDer);
  if (!leaf) return false;
  const auto found = earlierThan(slot, *leaf);
  *removedAny = !found.empty();
  // A renewal may reuse the old key pair. Both certificates then lead to the same key, and
  // deleting it with the earlier one would leave the new one without a key.
  const nss::ItemPtr keep = keyIdOf(slot, *leaf);
  return NssCertificateRemoval::remove(found, keep.get());
}
