#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "common/BrowserInfo.h"
#include "gateway/CertificateDeployer.h"
#include "gateway/DeploymentGateway.h"
#include "platform/nss/NssDatabase.h"

class ApplicationRegistry;
class CertificateStores;
class CoreServices;

// Builds the installation and removal pages and opens them in the browsers.
class BrowserDeployment : public CertificateDeployer {
 public:
  BrowserDeployment(DeploymentGateway &lib, const ApplicationRegistry &registry);

  // The discovered browsers with "selected" set from "depCert.mode" and "depCert.selectedBrowser".
  BrowserInfoList getDefaultSelectedBrowserInfo() override;

  // Installation page for the certificate file, opened in the given browsers in list order.
  // 1 without browsers or template; the file's opening code; else the result of building the
  // page's PKCS#12 under the page password. The user's file is only read.
  int32_t deployCert(const QString &pfxFilePath, const QString &pfxFilePwd,
                     const std::optional<BrowserInfoList> &browserInfo) override;
  // Removal page for the gateway's certificate of that name, opened in every installed browser.
  // 1 without browsers or template; the query's code when it fails; else 0.
  int32_t removeDeploiedCert(const QString &cn) override;

  // Path of the page the last operation wrote; none before one was written.
  std::optional<QString> lastPagePath() const { return lastPagePath_; }

  // With stores, installing also imports the file into the chosen browsers' own certificate
  // databases (when the file opens), and removal deletes every certificate of the user's
  // name from the gateway's issuer from the installed browsers' databases; whether the page
  // could be made does not matter there.
  void setCertificateStores(CertificateStores *stores) { stores_ = stores; }
  // What the last operation did in each database.
  const NssReport &lastStoreReport() const { return storeReport_; }

 private:
  // The gateway client's: its transport's.
  CoreServices &services() const;
  int32_t deployPage(const QString &pfxFilePath, const QString &pfxFilePwd,
                     const BrowserInfoList &browsers);
  int32_t removePage(const BrowserInfoList &browsers, const QString &cn,
                     std::optional<QMap<QString, QString>> *description);
  void installIntoStores(const QString &pfxFilePath, const QString &pfxFilePwd,
                         const BrowserInfoList &browsers);
  void removeFromStores(const BrowserInfoList &browsers, const QString &cn,
                        std::optional<QMap<QString, QString>> description);
  // The template as text; none when nothing (or nothing readable) comes back.
  std::optional<QString> downloadTemplate(bool forRemoval);

  DeploymentGateway &lib_;
  const ApplicationRegistry &registry_;
  std::optional<QString> lastPagePath_;
  CertificateStores *stores_ = nullptr;
  NssReport storeReport_;
};
