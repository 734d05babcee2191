/*
 * Carries certificate deployment between the main window and the flow that performs it. Requests
 * to install, remove or replace go into the flow, and the flow comes back through the host methods
 * for its sheets, alerts, confirmations and load dialog. The presenters are held by reference and
 * must outlive this object; the flow is owned and can be swapped for a fresh one.
 */
#include "controller/BrowserInstallation.h"

#include "controller/AlertPresenter.h"
#include "controller/PfxFileSheets.h"
#include "controller/SheetPresenter.h"
#include "deployment/ui/DeploymentFlow.h"

// The flow receives *this while this object is still under construction; flow_ is declared last,
// so the references and the callback are already set by then.
BrowserInstallation::BrowserInstallation(VAROLib &lib, SheetPresenter &sheets,
                                         AlertPresenter &alerts, PfxFileSheets &pfxFileSheets,
                                         std::function<void(bool)> browsersChanged)
    : lib_(lib),
      sheets_(sheets),
      alerts_(alerts),
      pfxFileSheets_(pfxFileSheets),
      browsersChanged_(std::move(browsersChanged)),
      flow_(std::make_unique<DeploymentFlow>(*this)) {}

// Defined here because the header only forward-declares DeploymentFlow, and unique_ptr needs the
// complete type to delete it.
BrowserInstallation::~BrowserInstallation() = default;

int32_t BrowserInstallation::doDepCert(const QString &cn) {
  return flow_->doDepCert(cn);
}

int32_t BrowserInstallation::doRmvDepCert(const QString &cn) {
  return flow_->doRmvDepCert(cn);
}

void BrowserInstallation::replaceRenewed(const QString &pfxFilePath, const QString &pfxFilePwd) {
  flow_->replaceRenewed(pfxFilePath, pfxFilePwd);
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

bool BrowserInstallation::doConfirm(const QString &message, const QString &goOn) {
  return alerts_.doConfirm(QStringLiteral("確認"), message, goOn);
}

void BrowserInstallation::forgetUser() {
  // The new flow is built before the old one is destroyed. Calling this from inside one of the
  // flow's own methods would destroy the flow while it runs.
  flow_ = std::make_unique<DeploymentFlow>(*this);
}

void BrowserInstallation::showLoadPfxWindow(const QString &cnToCmp, const QString &issuerToCmp,
                                            const QString &hexSerialToCmp,
                                            const QString &certHashToCmp, LoadHandler handler) {
  pfxFileSheets_.showLoadPfxWindow(
      cnToCmp, issuerToCmp, hexSerialToCmp, certHashToCmp,
      [handler = std::move(handler)](int code, const PfxFileSheets::LoadedPfx &loaded) {
        // Only path and password go on to the flow; the certificate details in LoadedPfx stay
        // behind.
        handler(code, {loaded.path, loaded.password});
      });
}
