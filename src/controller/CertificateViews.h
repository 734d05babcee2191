#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "pki/RSAUtility.h"

class AlertPresenter;
class PfxFileSheets;
class QTableView;
class ValidityNotice;
class VAROLib;
class VARODGDataSource;

// The two certificate tables of the main window: the certificate as the gateway knows it and
// as the current file holds it, and the queries that fill them.
class CertificateViews {
 public:
  struct Tables {
    QTableView *server;
    QTableView *client;
    ValidityNotice *notice;  // says how long the shown certificate is valid
  };
  CertificateViews(VAROLib &lib, Tables tables, PfxFileSheets &pfxFileSheets,
                   AlertPresenter &alerts);

  int32_t doQrySvrCertInfo(const QString &cn);
  // With tryToLoad, reads the current file with the held password first; the load dialog
  // asks for a file when that fails or without it.
  int32_t doQryClntCertInfo(const QString &cn, bool tryToLoad);
  void renderSvrCertInfo(const CertInfo &certInfo);
  void renderClntCertInfo(const CertInfo &certInfo);
  // The certificate went into the browsers (the gateway's installation state is shown again)
  // or out of them (the server view says so).
  void browsersChanged(bool installed);
  // The session has ended: both tables empty, nothing of the user kept.
  void clear();

 private:
  VAROLib &lib_;
  Tables tables_;
  PfxFileSheets &pfxFileSheets_;
  AlertPresenter &alerts_;
  VARODGDataSource *svrCertInfoDs_ = nullptr;
  VARODGDataSource *clntCertInfoDs_ = nullptr;
  std::optional<CertInfo> shownSvrCertInfo_;
  bool removedFromBrowsers_ = false;
};
