// AppDelegate: the certificate flows that the command buttons and the automatic offer start.
// Here: the browser deployment, carried out by the deployment flows.
#include <QMainWindow>

#include "controller/AppDelegate.h"
#include "deployment/ui/DeploymentFlow.h"
#include "deployment/ui/DeploymentHost.h"

namespace {
// The controller as the deployment flows see it.
class ControllerDeploymentHost : public DeploymentHost {
 public:
  // The reference stays valid because the controller itself owns this host, through
  // deploymentHost_.
  explicit ControllerDeploymentHost(AppDelegate &controller) : controller_(controller) {}
  VAROLib &getVAROlib() override { return controller_.getVAROlib(); }
  QWidget *mainWindow() override { return controller_.window(); }
  void beginSheet(QDialog *sheet, SheetHandler handler) override {
    controller_.beginSheet(sheet, std::move(handler));
  }
  void doAlert(const QString &message) override { controller_.doAlert(message); }
  void showLoadPfxWindow(const QString &cnToCmp, const QString &issuerToCmp,
                         const QString &hexSerialToCmp, const QString &certHashToCmp,
                         LoadHandler handler) override {
    controller_.showLoadPfxWindow(
        cnToCmp, issuerToCmp, hexSerialToCmp, certHashToCmp,
        [this, handler = std::move(handler)](int code) {
          // Adds the loaded path and password to the sheet's code, as deployment handlers expect
          // both. The stored result is not cleared when a dialog opens, so after a cancel it may
          // come from an earlier load; handlers must look at the code first.
          handler(code, controller_.loadPfxFileWindowResult().value_or(QMap<QString, QString>()));
        });
  }

 private:
  AppDelegate &controller_;
};
}  // namespace

DeploymentFlow &AppDelegate::deploymentFlow() {
  // Built at the first deployment or removal and kept after that. The host has to exist before the
  // flow, which is constructed with a reference to it.
  if (!deploymentFlow_) {
    deploymentHost_ = std::make_unique<ControllerDeploymentHost>(*this);
    deploymentFlow_ = std::make_unique<DeploymentFlow>(*deploymentHost_);
  }
  return *deploymentFlow_;
}

int32_t AppDelegate::doDepCert(const QString &cn) {
  return deploymentFlow().doDepCert(cn);
}
int32_t AppDelegate::doRmvDepCert(const QString &cn) {
  return deploymentFlow().doRmvDepCert(cn);
}
