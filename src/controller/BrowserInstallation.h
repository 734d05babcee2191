#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "deployment/ui/DeploymentHost.h"

class AlertPresenter;
class DeploymentFlow;
class PfxFileSheets;
class SheetPresenter;

// Installing the certificate into the browsers and removing it again: the deployment flows
// with the main window's sheets, alerts and load dialog.
class BrowserInstallation : public DeploymentHost {
 public:
  BrowserInstallation(VAROLib &lib, SheetPresenter &sheets, AlertPresenter &alerts,
                      PfxFileSheets &pfxFileSheets, std::function<void(bool)> browsersChanged);
  ~BrowserInstallation() override;

  int32_t doDepCert(const QString &cn);
  int32_t doRmvDepCert(const QString &cn);
  // The browsers holding the certificate a renewal replaced get the renewed file instead.
  void replaceRenewed(const QString &pfxFilePath, const QString &pfxFilePwd);

  VAROLib &getVAROlib() override { return lib_; }
  QWidget *mainWindow() override;
  void beginSheet(QDialog *sheet, SheetHandler handler) override;
  void doAlert(const QString &message) override;
  bool doConfirm(const QString &message, const QString &goOn) override;
  void browsersChanged(bool installed) override { browsersChanged_(installed); }
  // A session has ended: no choice of browsers or dialog of its user is kept.
  void forgetUser();
  void showLoadPfxWindow(const QString &cnToCmp, const QString &issuerToCmp,
                         const QString &hexSerialToCmp, const QString &certHashToCmp,
                         LoadHandler handler) override;

 private:
  VAROLib &lib_;
  SheetPresenter &sheets_;
  AlertPresenter &alerts_;
  PfxFileSheets &pfxFileSheets_;
  std::function<void(bool)> browsersChanged_;
  std::unique_ptr<DeploymentFlow> flow_;
};
