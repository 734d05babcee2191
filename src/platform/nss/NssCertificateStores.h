#pragma once

#include <QDir>
#include <functional>

#include "platform/nss/CertificateStores.h"
#include "platform/nss/NssPasswordPrompt.h"

struct PK11SlotInfoStr;
using PK11SlotInfo = PK11SlotInfoStr;

// The NSS databases of Chrome/Chromium and Firefox under a home folder. A database that a
// running browser holds is reported as locked and left alone; the others are still done.
class NssCertificateStores : public CertificateStores {
 public:
  explicit NssCertificateStores(NssPasswordPrompt &prompt, QString home = QDir::homePath())
      : prompt_(prompt), home_(std::move(home)) {}

  NssReport install(const QString &pfxFilePath, const QString &pfxFilePwd,
                    const QStringList &browsers) override;
  NssReport remove(const QString &issuer, const QString &hexSerial,
                   const QStringList &browsers) override;

 private:
  struct Pkcs12File;
  using SlotWork = std::function<NssStatus(PK11SlotInfo *slot, NssFailure *failure)>;
  NssOutcome installInto(const NssDatabase &database, const Pkcs12File &file);
  NssOutcome removeFrom(const NssDatabase &database, const QString &issuer,
                        const QString &hexSerial);
  // Opens the database (unless a browser holds it), signs in, does the work, closes it.
  NssOutcome withDatabase(const NssDatabase &database, bool create, const SlotWork &work);

  NssPasswordPrompt &prompt_;
  QString home_;
};
