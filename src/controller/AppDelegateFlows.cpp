// AppDelegate: the certificate flows that the command buttons and the automatic offer start.
// They arrive with the certificate dialogs; until then each returns at once.
#include "controller/AppDelegate.h"

int32_t AppDelegate::doApplyCert(const QString &) { return -1; }
int32_t AppDelegate::doRenewCert(const QString &) { return -1; }
int32_t AppDelegate::doQrySvrCertInfo(const QString &) { return -1; }
int32_t AppDelegate::doQryClntCertInfo(const QString &, bool) { return -1; }
int32_t AppDelegate::doChangePfxPwd(const QString &) { return -1; }
int32_t AppDelegate::doDepCert(const QString &) { return -1; }
int32_t AppDelegate::doRmvDepCert(const QString &) { return -1; }
