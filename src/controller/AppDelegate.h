#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "client/ClientContext.h"
#include "controller/IdleClock.h"
#include "dialogs/ChgPfxPwdWindowController.h"
#include "dialogs/FileChooser.h"
#include "dialogs/LoadPfxWindowController.h"
#include "dialogs/SavePfxWindowController.h"
#include "gateway/VAROLib.h"

namespace Ui {
class AppDelegate;
}
class AlertPresenter;
class IdleCountdownView;
class OffThreadRunner;
class X11ActivityFilter;
class CertificateFlows;
class DeploymentFlow;
class DeploymentHost;
class DesktopFlowHost;
class MainWindow;
class QDialog;
class QMainWindow;
class QORBirthdayWindow;
class SessionKeeper;
class UserAgreementWindowController;
class VARODGDataSource;
class ValidityNotice;
class ReminderTimer;

// The application controller: the specified operations of the desktop client, each a short
// forwarder to the class that does the job (the main window, the session's clocks, the alerts
// and overlay, the certificate flows and their host, the dialogs).
class AppDelegate : public QObject,
                    public SavePfxWindowControllerDelegate,
                    public LoadPfxWindowControllerDelegate,
                    public ChgPfxPwdWindowControllerDelegate {
  Q_OBJECT
 public:
  using SheetHandler = std::function<void(int returnCode)>;
  using Terminator = std::function<void()>;
  using ResultMap = QMap<QString, QString>;

  // Sheet return codes: anything else leaves a flow where it was.
  static constexpr int kSheetCancelled = 0;
  static constexpr int kSheetConfirmed = 1;

  explicit AppDelegate(ClientContext &context, QObject *parent = nullptr);
  ~AppDelegate() override;

  // --- Start and end -----------------------------------------------------------------------
  void applicationDidFinishLaunching();
  void initUI();
  void applicationWillTerminate();
  // False when it has ended the application (no answer, or the update path).
  bool doVersionCheck();
  VAROLib &getVAROlib() const;
  static QString createIdno();

  // --- Messages and sheets ---------------------------------------------------------------------
  void doAlert(const QString &message);
  void doAlert(const QString &title, const QString &message);
  bool doConfirm(const QString &message);
  bool doConfirm(const QString &title, const QString &message);
  void showErrMsg(int32_t code);
  void showErrMsg(int32_t code, const std::optional<QString> &errMsg2);
  // Shows the dialog window-modally on the main window; its end calls showWindowEndSheet.
  void beginSheet(QDialog *sheet, SheetHandler handler);
  void showWindowEndSheet(QDialog *sheet, int returnCode, const SheetHandler &handler);

  // --- Sign-in, idle clock, buttons ------------------------------------------------------------
  int32_t doLogin();
  int32_t doLogout();
  void setBtnStatus();
  void setBtnStatus(const QString &fnStatus, int32_t certCount, int32_t effectCertCount);
  void invokeAutoPrcs(const QString &fnStatus);
  void setCurrentPfxFilePath(const std::optional<QString> &path);
  void setCurrentPfxFilePwd(const std::optional<QString> &pwd);
  void doIAmAlive();
  void setUserLogin(bool login);
  bool isUserLogin() const;
  void registerEventMonitor();
  void checkIdle();
  // Ended from outside (signal, desktop session): signs out at the gateway, no question asked.
  void endSession();

  // --- Overlay -----------------------------------------------------------------------------------
  void showMask();
  void showMask(const std::optional<QString> &prompt);
  void showIdle(const QString &prompt);
  void hideMask();

  // --- Flows the command buttons start -----------------------------------------------------------
  virtual int32_t doApplyCert(const QString &cn);
  virtual int32_t doRenewCert(const QString &cn);
  virtual int32_t doQrySvrCertInfo(const QString &cn);
  virtual int32_t doQryClntCertInfo(const QString &cn, bool tryToLoad = false);
  virtual int32_t doChangePfxPwd(const QString &cn);
  virtual int32_t doDepCert(const QString &cn);
  virtual int32_t doRmvDepCert(const QString &cn);

  // --- Certificate flows, their dialogs and views ------------------------------------------------
  int32_t doApplyCertSaveToPfx(const QString &b64Cert, const std::optional<QString> &b64PrivateKey,
                               std::optional<QString> *pfxFilePath,
                               std::optional<QString> *pfxFilePwd, std::optional<QString> *errMsg);
  int32_t doRenewCertWithSign(const QString &cn);
  int32_t doRenewCert(const QString &cn, const QString &pfxFilePath, const QString &pfxFilePwd);
  void renderSvrCertInfo(const CertInfo &certInfo);
  void renderClntCertInfo(const CertInfo &certInfo);
  void showUserAgreement(SheetHandler handler);
  int32_t PAXCustomUserCheck(const QString &cn);
  void showPAXIdVerifyDialog(SheetHandler handler);
  void showSavePfxWindow(const QString &b64Cert, const std::optional<QString> &b64PrivateKey,
                         SheetHandler handler);
  void showLoadPfxWindow(const QString &cn, const QString &issuerToCmp,
                         const QString &hexSerialToCmp, const QString &certHashToCmp,
                         SheetHandler handler);
  void showChgPfxPwdWindow(SheetHandler handler);
  void getSavePfxWindowData(const QString &pfxFilePath, const QString &pfxFileName,
                            const QString &pfxFilePwd) override;
  void getLoadPfxWindowData(const QString &pfxFilePath, const QString &pfxFilePwd,
                            const CertInfo &certInfo) override;
  void getChgPfxPwdWindowData(const QString &pfxFilePath, const QString &pfxFilePwd) override;

  // --- State the flows read ------------------------------------------------------------------
  QMainWindow *window() const;
  QString currentFnStatus() const { return currentFnStatus_; }
  std::optional<ResultMap> loadPfxFileWindowResult() const { return loadPfxFileWindowResult_; }
  std::optional<IdleClock::TimePoint> lastActivityTime() const;
  QDialog *currentSheet() const;
  OffThreadRunner *runner() const { return runner_; }
  IdleCountdownView *idleCountdownView() const { return idleView_; }

  // --- Seams: the idle clock's time source, the application's end, the file chooser ----------
  void setTimeSource(IdleClock::TimeSource source);
  void setTerminator(Terminator terminator);
  void setFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }

 public slots:
  void btnCrtIdnoOnClick();
  void chkShowPwdPlaintextOnClick();
  void btnLoginOnClick();
  void btnApplyCertOnClick();
  void btnRenewCertOnClick();
  void btnQrySvrCertInfoOnClick();
  void btnQryClntCertInfoOnClick();
  void btnChgPfxPwdOnClick();
  void btnDepCertOnClick();
  void btnRmvDepCertOnClick();
  void btnApplyAndRenewOnClick();
  void btnBrowsePfxFileOnClick();
  void btnQORBackupQAOnClick();
  void btnQORReadMeOnClick();

 private:
  friend class DesktopFlowHost;
  Ui::AppDelegate &ui() const;
  // Desktop behaviour around the specified flows: closing, waiting, a lost session.
  void installDesktopBehaviour();
  bool mayCloseWindow();
  void confirmSignOutAndEnd();
  bool raiseWaitOverlay();
  void afterBlockingWork();
  void endLostSession();
  void returnToSignInForm();
  void signInFromKeyboard();
  void restoreRememberedValues();
  void connectActions();
  QString currentCn() const;
  void runUpdate();
  void terminateApplication();
  // Timer ticks wait while a gateway request or a waiting alert runs.
  bool ticksHeld() const;
  CertificateFlows &flows();
  DeploymentFlow &deploymentFlow();
  // Replaces the dialog of one kind; the previous one goes once its events are done.
  template <typename Dialog>
  Dialog *replaceDialog(QPointer<Dialog> &slot);

  ClientContext &context_;
  std::unique_ptr<MainWindow> mainWindow_;
  std::unique_ptr<AlertPresenter> alerts_;
  SessionKeeper *session_ = nullptr;
  bool userLogin_ = false;
  OffThreadRunner *runner_ = nullptr;
  IdleCountdownView *idleView_ = nullptr;
  std::unique_ptr<X11ActivityFilter> x11Activity_;

  QString currentFnStatus_;
  std::optional<ResultMap> savePfxFileWindowResult_;
  std::optional<ResultMap> loadPfxFileWindowResult_;
  std::optional<ResultMap> chgPfxPwdWindowResult_;
  std::optional<CertInfo> loadPfxFileWindowCertInfo_;
  QPointer<SavePfxWindowController> savePfxFileController_;
  QPointer<LoadPfxWindowController> loadPfxFileController_;
  QPointer<ChgPfxPwdWindowController> chgPfxPwdController_;
  QPointer<UserAgreementWindowController> userAgreementWindowController_;
  QPointer<QORBirthdayWindow> qorBirthdayWindowController_;
  VARODGDataSource *svrCertInfoDs_ = nullptr;
  VARODGDataSource *clntCertInfoDs_ = nullptr;
  FileChooser fileChooser_ = chooseWithFileDialog;
  std::unique_ptr<DeploymentHost> deploymentHost_;
  std::unique_ptr<DeploymentFlow> deploymentFlow_;
  std::unique_ptr<DesktopFlowHost> flowHost_;
  std::unique_ptr<CertificateFlows> flows_;
  ValidityNotice *validityNotice_ = nullptr;
  ReminderTimer *reminders_ = nullptr;
};
