// AppDelegate: opening the certificate dialogs as sheets, their delegate callbacks, the two
// certificate views and the help actions.
#include <QMainWindow>
#include <QTableView>
#include <QUrl>

#include "checks/QORBirthdayWindow.h"
#include "checks/UserAgreementWindowController.h"
#include "common/RegexText.h"
#include "common/SystemLog.h"
#include "controller/AppDelegate.h"
#include "controller/MainWindow.h"
#include "controller/VARODGDataSource.h"
#include "flows/CertificateRecord.h"
#include "flows/PasswordPolicy.h"
#include "platform/DesktopServices.h"
#include "ui/ValidityNotice.h"
#include "ui_AppDelegate.h"

// Makes a new dialog for each showing, so no input from the last one carries over. The old one
// goes by deleteLater rather than delete, because it may still be running the handler that opens
// its successor. The main window is the parent and owns the new one.
template <typename Dialog>
Dialog *AppDelegate::replaceDialog(QPointer<Dialog> &slot) {
  if (slot) slot->deleteLater();
  slot = new Dialog(window());
  return slot.data();
}

// Goes through the dialog slots in a fixed order and returns the first visible one. Slots that are
// empty or whose dialog was deleted are skipped, and null means that none of the five shows.
QDialog *AppDelegate::currentSheet() const {
  for (QDialog *dialog : std::initializer_list<QDialog *>{
           savePfxFileController_, loadPfxFileController_, chgPfxPwdController_,
           userAgreementWindowController_, qorBirthdayWindowController_}) {
    if (dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

namespace {
// Only writes a log line; a missing handler does not stop the sheet, which is passed to beginSheet
// either way. It has to run before std::move, after which the handler's content is gone.
void logHandler(const AppDelegate::SheetHandler &handler) {
  SystemLog::write(handler ? QStringLiteral("handler is not nil")
                           : QStringLiteral("handler is nil before pass to next function!!"));
}
}  // namespace

// ============================================================================ agreement, identity

void AppDelegate::showUserAgreement(SheetHandler handler) {
  auto *sheet = replaceDialog(userAgreementWindowController_);
  logHandler(handler);
  beginSheet(sheet, std::move(handler));
}

void AppDelegate::showPAXIdVerifyDialog(SheetHandler handler) {
  auto *sheet = replaceDialog(qorBirthdayWindowController_);
  logHandler(handler);
  // Prefilled from the sign-in field. PAXCustomUserCheck reads userID back from the dialog, so a
  // number changed there is the one that gets verified.
  sheet->userID = mainWindow_->ui().txtUserIdNo->text();
  // Fields are set first, then windowDidLoad, then beginSheet. The save, load and password dialogs
  // below keep the same order.
  sheet->windowDidLoad();
  beginSheet(sheet, std::move(handler));
}

void AppDelegate::btnQORBackupQAOnClick() {
  doAlert(
      QStringLiteral("憑證備份操作說明：\n若您需更換電腦或其他windows作業系統須使用憑證：\n"
                     "請您先複製pfx檔案，並存檔至隨身碟、其他可儲存裝置或將複製的pfx檔案寄至個人電"
                     "子郵件信箱當作附加檔案，"
                     "再匯入欲使用之電腦。"));
}

void AppDelegate::btnQORReadMeOnClick() {
  const auto address = getVAROlib().getSysCfg(QStringLiteral("custom.PAXReadme"));
  const QUrl url(address.value_or(QString()));
  // Only a web address is handed to the desktop: the manual is a page, never a program.
  const bool web =
      url.scheme() == QStringLiteral("https") || url.scheme() == QStringLiteral("http");
  // The test order matters: with web false the second half is not evaluated, so nothing is opened.
  // A refused address and a failed opening both end in the same log line.
  if (!web || !DesktopServices::openWithDefaultApplication(url.toString())) {
    SystemLog::write(QStringLiteral("open fail!!"));
  }
}

// ============================================================================ certificate dialogs

void AppDelegate::showSavePfxWindow(const QString &b64Cert,
                                    const std::optional<QString> &b64PrivateKey,
                                    SheetHandler handler) {
  auto *sheet = replaceDialog(savePfxFileController_);
  sheet->delegate = this;
  sheet->fileChooser = fileChooser_;
  // Offers the folder and name of the current file, so a renewed certificate is proposed at the
  // place of the old one. Without a current file both fields keep the dialog's own values.
  if (const auto current = getVAROlib().getCurrentPfxFilePath()) {
    sheet->pfxFilePath = RegexText::folderOf(*current);
    sheet->pfxFileName = RegexText::fileNameOf(*current);
  }
  sheet->b64Cert = b64Cert;
  sheet->b64PrivateKey = b64PrivateKey;
  sheet->pfxFilePwd = QString("");
  // Built from the server configuration at each opening, so the dialog works with the rules held
  // at that moment.
  sheet->policy = PasswordPolicy::fromConfig(getVAROlib().getSvrCfg());
  sheet->windowDidLoad();
  beginSheet(sheet, std::move(handler));
}

// Called with the dialog's values, despite its name. The flow handlers read
// savePfxFileWindowResult_ and the current path after a confirmed save, so this has to run before
// the sheet ends with kSheetConfirmed.
void AppDelegate::getSavePfxWindowData(const QString &pfxFilePath, const QString &pfxFileName,
                                       const QString &pfxFilePwd) {
  savePfxFileWindowResult_ = ResultMap{{QStringLiteral("pfxFilePath"), pfxFilePath},
                                       {QStringLiteral("pfxFileName"), pfxFileName},
                                       {QStringLiteral("pfxFilePwd"), pfxFilePwd}};
  // Path and password are replaced together, so the library's pair belongs to the file just saved.
  // Setting the path also updates the label and the value remembered for the next run.
  setCurrentPfxFilePath(pfxFilePath + u'/' + pfxFileName);
  setCurrentPfxFilePwd(pfxFilePwd);
  recordCertificateFile(pfxFilePath + u'/' + pfxFileName, pfxFilePwd);
}

// The first four values tell the dialog what to compare the chosen certificate with. Renewal
// passes name, issuer and serial of the last active certificate; the client view passes empty
// strings for all four.
void AppDelegate::showLoadPfxWindow(const QString &cn, const QString &issuerToCmp,
                                    const QString &hexSerialToCmp, const QString &certHashToCmp,
                                    SheetHandler handler) {
  auto *sheet = replaceDialog(loadPfxFileController_);
  sheet->delegate = this;
  sheet->fileChooser = fileChooser_;
  sheet->cnToCmp = cn;
  sheet->issuerToCmp = issuerToCmp;
  sheet->hexSerialToCmp = hexSerialToCmp;
  sheet->certHashToCmp = certHashToCmp;
  sheet->pfxFilePath = getVAROlib().getCurrentPfxFilePath();
  sheet->windowDidLoad();
  beginSheet(sheet, std::move(handler));
}

// Counterpart of getSavePfxWindowData for loading. It keeps the certificate record as well, since
// doQryClntCertInfo draws its table from that instead of reading the file again.
void AppDelegate::getLoadPfxWindowData(const QString &pfxFilePath, const QString &pfxFilePwd,
                                       const CertInfo &certInfo) {
  loadPfxFileWindowResult_ = ResultMap{{QStringLiteral("pfxFilePath"), pfxFilePath},
                                       {QStringLiteral("pfxFilePwd"), pfxFilePwd}};
  loadPfxFileWindowCertInfo_ = certInfo;
  recordCertificate(pfxFilePath, certInfo);
  setCurrentPfxFilePath(pfxFilePath);
  setCurrentPfxFilePwd(pfxFilePwd);
}

void AppDelegate::showChgPfxPwdWindow(SheetHandler handler) {
  auto *sheet = replaceDialog(chgPfxPwdController_);
  // We register as delegate so that the held password follows a change of the current file.
  sheet->delegate = this;
  sheet->fileChooser = fileChooser_;
  sheet->policy = PasswordPolicy::fromConfig(getVAROlib().getSvrCfg());
  sheet->pfxFilePath = getVAROlib().getCurrentPfxFilePath().value_or(QString(""));
  SystemLog::write(QStringLiteral("setPfxFilePath done!!"));
  sheet->windowDidLoad();
  beginSheet(sheet, std::move(handler));
}

void AppDelegate::getChgPfxPwdWindowData(const QString &pfxFilePath, const QString &pfxFilePwd) {
  chgPfxPwdWindowResult_ = ResultMap{{QStringLiteral("pfxFilePath"), pfxFilePath},
                                     {QStringLiteral("pfxFilePwd"), pfxFilePwd}};
  // The held password changes only if the file just changed is the current one. With a.pfx
  // current, a new password for b.pfx leaves the one held for a.pfx alone. With no current path
  // the comparison is false.
  if (getVAROlib().getCurrentPfxFilePath() == pfxFilePath) setCurrentPfxFilePwd(pfxFilePwd);
  recordCertificateFile(pfxFilePath, pfxFilePwd);
}

// ============================================================================ certificate views

namespace {
// The source pointer comes in by reference, so the model made on the first call lands in the
// caller's member and is used again afterwards.
void render(QTableView *table, VARODGDataSource *&source, QObject *owner,
            const QList<VARODGDataSource::Row> &rows) {
  if (!source) source = new VARODGDataSource(owner);
  // Clears the rows of the last certificate; without it the new rows would be added below them.
  source->reset();
  for (const auto &row : rows) source->addDataItem(row);
  // Set only once per table, because setModel gives the view a new selection model each time.
  if (table->model() != source) table->setModel(source);
}
}  // namespace

// Each of the two tables has its own data source member, so drawing one certificate leaves the
// other's rows alone. The notice is updated along with the table.
void AppDelegate::renderSvrCertInfo(const CertInfo &certInfo) {
  render(mainWindow_->ui().tvSvrCertInfo, svrCertInfoDs_, this, svrCertInfoRows(certInfo));
  validityNotice_->showGatewayCertificate(certInfo);
}

void AppDelegate::renderClntCertInfo(const CertInfo &certInfo) {
  render(mainWindow_->ui().tvClntCertInfo, clntCertInfoDs_, this, clntCertInfoRows(certInfo));
  validityNotice_->showCertificate(certInfo);
}
