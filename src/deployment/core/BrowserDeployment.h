#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "deployment/core/BrowserInfo.h"

class ApplicationRegistry;
class VAROLib;

// Builds the installation and removal pages and opens them in the browsers.
class BrowserDeployment {
 public:
  BrowserDeployment(VAROLib &lib, const ApplicationRegistry &registry);

  // The discovered browsers with "selected" set from "depCert.mode" and "depCert.selectedBrowser".
  BrowserInfoList getDefaultSelectedBrowserInfo();

  // Installation page for the certificate file, opened in the given browsers in list order.
  // 1 without browsers or template; the file's opening code; else the result of building the
  // page's PKCS#12 under the page password. The user's file is only read.
  int32_t deployCert(const QString &pfxFilePath, const QString &pfxFilePwd,
                     const std::optional<BrowserInfoList> &browserInfo);
  // Removal page for the gateway's certificate of that name, opened in every installed browser.
  // 1 without browsers or template; the query's code when it fails; else 0.
  int32_t removeDeploiedCert(const QString &cn);

  // Path of the page the last operation wrote; none before one was written.
  std::optional<QString> lastPagePath() const { return lastPagePath_; }

 private:
  // The template as text; none when nothing (or nothing readable) comes back.
  std::optional<QString> downloadTemplate(bool forRemoval);

  VAROLib &lib_;
  const ApplicationRegistry &registry_;
  std::optional<QString> lastPagePath_;
};
