#include "controller/BrowserInstallation.h"

#include "controller/AlertPresenter.h"
#include "controller/PfxFileSheets.h"
#include "controller/SheetPresenter.h"
#include "deployment/ui/DeploymentFlow.h"

BrowserInstallation::BrowserInstallation(VAROLib &lib, SheetPresenter &sheets,
                                         AlertPresenter &alerts, PfxFileSheets &pfxFileSheets)
    : lib_(lib),
      sheets_(sheets),
      alerts_(alerts),
      pfxFileSheets_(pfxFileSheets),
      flow_(std::make_unique<DeploymentFlow>(*this)) {}

BrowserInstallation::~BrowserInstallation() = default;

int32_t BrowserInstallation::doDepCert(const QString &cn) {
  return flow_->doDepCert(cn);
}

int32_t BrowserInstallation::doRmvDepCert(const QString &cn) {
  return flow_->doRmvDepCert(cn);
}

QWidget *BrowserInstallation::mainWindow() {
  return sheets_.window();
}

void BrowserInstallation::beginSheet(QDialog *sheet, SheetHandler handler) {
  sheets_.beginSheet(sheet, std::move(handler));
}

void BrowserInstallation::doAlert(const QString &message) {
  alerts_.doAlert(message);
}

void BrowserInstallation::showLoadPfxWindow(const QString &cnToCmp, const QString &issuerToCmp,
                                            const QString &hexSerialToCmp,
                                            const QString &certHashToCmp, LoadHandler handler) {
  pfxFileSheets_.showLoadPfxWindow(
      cnToCmp, issuerToCmp, hexSerialToCmp, certHashToCmp,
      [handler = std::move(handler)](int code, const PfxFileSheets::LoadedPfx &loaded) {
        handler(code, {loaded.path, loaded.password});
      });
}
