#pragma once

#include <QDir>
#include <functional>

#include "platform/nss/CertificateStores.h"
#include "platform/nss/NssPasswordPrompt.h"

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
  // Opening and writing the databases takes a moment each: with a window waiting, it runs on a
  // worker thread while the waiting hook keeps the window painting; else right here.
  static NssReport aside(const std::function<NssReport()> &work);
  NssReport installAll(const QString &pfxFilePath, const QString &pfxFilePwd,
                       const QStringList &browsers);
  NssReport removeAll(const QString &issuer, const QString &hexSerial, const QStringList &browsers);

  struct Pkcs12File;
  NssOutcome installInto(const NssDatabase &database, const Pkcs12File &file);
  NssOutcome removeFrom(const NssDatabase &database, const QString &issuer,
                        const QString &hexSerial);

  NssPasswordPrompt &prompt_;
  QString home_;
};
