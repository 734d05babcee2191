/*
 * Fills the main window's server and client certificate tables and keeps the validity notice in
 * step with them. A query obtains the certificate details, a render method turns them into rows,
 * and the shared helper puts those into the table's data source. The server certificate last shown
 * is kept, so that a change in the browsers can redraw its table without asking the gateway again.
 */
#include "controller/CertificateViews.h"

#include <QTableView>

#include "controller/AlertPresenter.h"
#include "controller/CertTableView.h"
#include "controller/PfxFileSheets.h"
#include "controller/VARODGDataSource.h"
#include "gateway/VAROLib.h"
#include "ui/ValidityNotice.h"

namespace {
const QString kLoadCancelled = QStringLiteral("使用者按下取消鍵，無法查詢用戶端憑證資訊");
const QString kRemovedFromBrowsers = QStringLiteral("已從瀏覽器移除");

// The source is taken by reference to pointer, so the one created on first use is stored in the
// caller's member and refilled on later calls.
void render(QTableView *table, VARODGDataSource *&source,
            const QList<VARODGDataSource::Row> &rows) {
  if (!source) source = new VARODGDataSource(table);
  source->reset();
  for (const auto &row : rows) source->addDataItem(row);
  // The model is attached only once; later calls find the same source in place and leave it.
  if (table->model() != source) table->setModel(source);
}
}  // namespace

CertificateViews::CertificateViews(VAROLib &lib, Tables tables, PfxFileSheets &pfxFileSheets,
                                   AlertPresenter &alerts)
    : lib_(lib), tables_(tables), pfxFileSheets_(pfxFileSheets), alerts_(alerts) {
  CertTableView::dress(tables_.server);
  CertTableView::dress(tables_.client);
}

int32_t CertificateViews::doQrySvrCertInfo(const QString &cn) {
  std::optional<CertInfo> info;
  std::optional<QString> errMsg;
  const int32_t code = lib_.qrySvrCertInfo(cn, &info, &errMsg);
  // An answer of 0 without certificate details leaves the table as it was, and the caller still
  // gets 0.
  if (code == 0 && info) renderSvrCertInfo(*info);
  return code;
}

int32_t CertificateViews::doQryClntCertInfo(const QString &cn, bool tryToLoad) {
  if (tryToLoad) {
    std::optional<CertInfo> info;
    std::optional<QString> errMsg;
    // A missing path or password goes in as an empty string. A failing code or absent details are
    // not reported here; control falls through to the load dialog.
    if (lib_.qryClntCertInfo(cn, lib_.getCurrentPfxFilePath().value_or(QString("")),
                             lib_.getCurrentPfxFilePwd().value_or(QString("")), &info,
                             &errMsg) == 0 &&
        info) {
      renderClntCertInfo(*info);
      return 0;
    }
  }
  pfxFileSheets_.showLoadPfxWindow(QString(""), QString(""), QString(""), QString(""),
                                   [this](int code, const PfxFileSheets::LoadedPfx &loaded) {
                                     // Codes other than these two change nothing: no alert, and
                                     // the client table keeps its contents.
                                     if (code == SheetPresenter::kSheetCancelled)
                                       alerts_.doAlert(kLoadCancelled);
                                     if (code == SheetPresenter::kSheetConfirmed)
                                       renderClntCertInfo(loaded.certInfo);
                                   });
  // Returned whenever the load dialog was asked for, even if the user then picks a file that is
  // shown; the outcome arrives only through the callback.
  return -1;
}

void CertificateViews::renderSvrCertInfo(const CertInfo &certInfo) {
  // browsersChanged passes this same stored value back in, so the assignment may be to itself.
  // Resetting the member first would destroy the argument.
  shownSvrCertInfo_ = certInfo;
  QList<VARODGDataSource::Row> rows = svrCertInfoRows(certInfo);
  // The gateway only knows that the certificate was activated, not that it left the browsers.
  if (removedFromBrowsers_) {
    for (auto &row : rows) {
      if (row.value(QStringLiteral("Column1")) == QStringLiteral("憑證安裝"))
        row.insert(QStringLiteral("Column2"), kRemovedFromBrowsers);
    }
  }
  render(tables_.server, svrCertInfoDs_, rows);
  tables_.notice->showGatewayCertificate(certInfo);
}

void CertificateViews::browsersChanged(bool installed) {
  // The mark outlasts further server queries: every redraw shows the certificate as removed until
  // an installation is reported or clear() runs.
  removedFromBrowsers_ = !installed;
  if (shownSvrCertInfo_) renderSvrCertInfo(*shownSvrCertInfo_);
}

void CertificateViews::clear() {
  // Either source is still null if its table was never filled.
  for (VARODGDataSource *source : {svrCertInfoDs_, clntCertInfoDs_}) {
    if (source) source->reset();
  }
  shownSvrCertInfo_.reset();
  removedFromBrowsers_ = false;
}

void CertificateViews::renderClntCertInfo(const CertInfo &certInfo) {
  render(tables_.client, clntCertInfoDs_, clntCertInfoRows(certInfo));
  tables_.notice->showCertificate(certInfo);
}
