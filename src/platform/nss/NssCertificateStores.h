#pragma once

#include <QDir>

#include "platform/nss/CertificateStores.h"
#include "platform/nss/NssDatabaseAccess.h"
#include "platform/nss/NssPasswordPrompt.h"

class CoreServices;

// The NSS databases of Chrome/Chromium and Firefox under a home folder. A database that a
// running browser holds is reported as locked and left alone; the others are still done.
class NssCertificateStores : public CertificateStores {
 public:
  NssCertificateStores(CoreServices &services, NssPasswordPrompt &prompt,
                       QString home = QDir::homePath())
      : services_(services), prompt_(prompt), access_(services, prompt), home_(std::move(home)) {}

  NssReport install(const QString &pfxFilePath, const QString &pfxFilePwd,
                    const QStringList &browsers) override;
  NssReport remove(const QString &issuer, const QString &cn, const QStringList &browsers) override;
  NssReport replaceEarlier(const QString &pfxFilePath, const QString &pfxFilePwd) override;

 private:
  CoreServices &services_;
  NssPasswordPrompt &prompt_;
  NssDatabaseAccess access_;
  QString home_;
};
