#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>

#include "common/BrowserInfo.h"
#include "deployment/ui/DepCertWindowController.h"
#include "deployment/ui/DeploymentHost.h"

class ApplicationRegistry;

// The controller's browser-deployment flows: load the certificate file, choose the browsers,
// build and open the installation page; build and open the removal page.
class DeploymentFlow : public DepCertWindowControllerDelegate {
 public:
  static constexpr int kSheetCancelled = 0;
  static constexpr int kSheetConfirmed = 1;

  explicit DeploymentFlow(DeploymentHost &host) : host_(host) {}
  ~DeploymentFlow() override;
  DeploymentFlow(const DeploymentFlow &) = delete;
  DeploymentFlow &operator=(const DeploymentFlow &) = delete;

  // Returns 0 at once; the rest runs in the sheet handlers.
  int32_t doDepCert(const QString &cn);
  // Returns 0; chooses the browsers (mode "N": the configuration's choice, else the dialog)
  // and installs into them from the gateway client's current certificate file.
  int32_t doDepCertChooseBrowser();
  // Asks first, naming the certificate and the browsers, then removes it and says what went
  // out of which browser. The result of the removal; -1 when the user declined.
  int32_t doRmvDepCert(const QString &cn);
  // A renewed file saved: every browser database that holds the certificate it renews gets it
  // in its place; an alert says which, and which still hold the old one and why.
  void replaceRenewed(const QString &pfxFilePath, const QString &pfxFilePwd);
  void showDepCertWindow(DeploymentHost::SheetHandler handler);
  void getDepCertWindowData(const BrowserInfoList &browsersInfo) override;

  DepCertWindowController *depCertController() const { return depCertController_; }
  BrowserInfoList depCertSelectedBrowsersInfo() const { return depCertSelectedBrowsersInfo_; }

 private:
  void deployToChosen(const BrowserInfoList &browsers);
  int32_t removeFrom(const BrowserInfoList &browsers, const QString &cn,
                     const ApplicationRegistry &registry);

  DeploymentHost &host_;
  QPointer<DepCertWindowController> depCertController_;
  BrowserInfoList depCertSelectedBrowsersInfo_;
};
