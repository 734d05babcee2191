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

#include "controller/IdleClock.h"
#include "dialogs/ChgPfxPwdWindowController.h"
#include "dialogs/FileChooser.h"
#include "dialogs/LoadPfxWindowController.h"
#include "dialogs/SavePfxWindowController.h"
#include "gateway/VAROLib.h"

class ActivityMonitor;
class IdleCountdownView;
class OffThreadRunner;
class X11ActivityFilter;
class BackgroundColorButton;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QTableView;
class DeploymentFlow;
class DeploymentHost;
class QORBirthdayWindow;
class QTimer;
class UserAgreementWindowController;
class VARODGDataSource;
class VAROMask;
namespace Ui {
class AppDelegate;
}

// The application controller: owns the main window and every flow of the client.
class AppDelegate : public QObject,
                    public SavePfxWindowControllerDelegate,
                    public LoadPfxWindowControllerDelegate,
                    public ChgPfxPwdWindowControllerDelegate {
  Q_OBJECT
 public:
  using SheetHandler = std::function<void(int returnCode)>;
  using Terminator = std::function<void()>;
  using ResultMap = QMap<QString, QString>;
  using BrowserInfo = QMap<QString, QString>;

  // Sheet return codes: anything else leaves a flow where it was.
  static constexpr int kSheetCancelled = 0;
  static constexpr int kSheetConfirmed = 1;
  static constexpr int kKeepAliveMilliseconds = 300 * 1000;
  static constexpr int kIdleTickMilliseconds = 1000;

  explicit AppDelegate(QObject *parent = nullptr);
  ~AppDelegate() override;

  // --- Start and end -----------------------------------------------------------------------
  void applicationDidFinishLaunching();
  void initUI();
  void applicationWillTerminate();
  // False when it has ended the application (no answer, or the update path).
  bool doVersionCheck();
  static VAROLib &getVAROlib();
  static QString createIdno();

  // --- Messages ------------------------------------------------------------------------------
  void doAlert(const QString &message);
  void doAlert(const QString &title, const QString &message);
  bool doConfirm(const QString &message);
  bool doConfirm(const QString &title, const QString &message);
  void showErrMsg(int32_t code);
  void showErrMsg(int32_t code, const std::optional<QString> &errMsg2);

  // --- Sheets ----------------------------------------------------------------------------------
  // Shows the dialog window-modally on the main window; its end calls showWindowEndSheet.
  void beginSheet(QDialog *sheet, SheetHandler handler);
  void showWindowEndSheet(QDialog *sheet, int returnCode, const SheetHandler &handler);

  // --- Sign-in, idle clock, buttons
  // ---------------------------------------------------------------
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

  // --- Overlay
  // ---------------------------------------------------------------------------------------
  void showMask();
  void showMask(const std::optional<QString> &prompt);
  void showIdle(const QString &prompt);
  void hideMask();

  // --- Flows the command buttons start
  // --------------------------------------------------------------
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
  std::optional<CertInfo> loadPfxFileWindowCertInfo() const { return loadPfxFileWindowCertInfo_; }
  VARODGDataSource *svrCertInfoDs() const { return svrCertInfoDs_; }
  VARODGDataSource *clntCertInfoDs() const { return clntCertInfoDs_; }
  QDialog *currentSheet() const;
  DeploymentFlow &deploymentFlow();

  // --- Seams: the time source of the idle clock and the application's exit --------------------
  void setTimeSource(IdleClock::TimeSource source);
  void setTerminator(Terminator terminator);
  // How the certificate dialogs choose files (tests answer without a window).
  void setFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }

  // --- Fields
  // ------------------------------------------------------------------------------------------
  QMainWindow *window() const;
  QLabel *headerView() const;
  QLabel *txtAppVersion() const;
  QLineEdit *txtUserIdNo() const;
  QLineEdit *txtLoginPwd() const;
  QLineEdit *txtSecureLoginPwd() const;
  QCheckBox *chkShowPwdPlainText() const;
  QCheckBox *chkShowPwd() const;
  QPushButton *btnLogin() const;
  QPushButton *btnCrtIdno() const;
  QPushButton *btnApplyCert() const;
  QPushButton *btnRenewCert() const;
  QPushButton *btnQrySvrCertInfo() const;
  BackgroundColorButton *btnQryClntCertInfo() const;
  BackgroundColorButton *btnChgPfxPwd() const;
  BackgroundColorButton *btnDepCert() const;
  QPushButton *btnRmvDepCert() const;
  BackgroundColorButton *btnApplyAndRenewCert() const;
  BackgroundColorButton *btnCertBackupQA() const;
  BackgroundColorButton *btnUserManual() const;
  QPushButton *btnBrowsePfxFile() const;
  QTableView *tvSvrCertInfo() const;
  QTableView *tvClntCertInfo() const;
  QLabel *lblPfxFilePath() const;
  VAROMask *mask() const { return mask_; }
  OffThreadRunner *runner() const { return runner_; }
  IdleCountdownView *idleCountdownView() const { return idleView_; }

  QString currentFnStatus() const { return currentFnStatus_; }
  void setCurrentFnStatus(const QString &value) { currentFnStatus_ = value; }
  std::optional<CertInfo> applyCertInfo() const { return applyCertInfo_; }
  void setApplyCertInfo(const std::optional<CertInfo> &value) { applyCertInfo_ = value; }
  std::optional<ResultMap> savePfxFileWindowResult() const { return savePfxFileWindowResult_; }
  void setSavePfxFileWindowResult(const std::optional<ResultMap> &v) {
    savePfxFileWindowResult_ = v;
  }
  std::optional<ResultMap> loadPfxFileWindowResult() const { return loadPfxFileWindowResult_; }
  void setLoadPfxFileWindowResult(const std::optional<ResultMap> &v) {
    loadPfxFileWindowResult_ = v;
  }
  std::optional<ResultMap> chgPfxPwdWindowResult() const { return chgPfxPwdWindowResult_; }
  void setChgPfxPwdWindowResult(const std::optional<ResultMap> &v) { chgPfxPwdWindowResult_ = v; }
  QList<BrowserInfo> depCertSelectedBrowsersInfo() const { return depCertSelectedBrowsersInfo_; }
  void setDepCertSelectedBrowsersInfo(const QList<BrowserInfo> &v) {
    depCertSelectedBrowsersInfo_ = v;
  }
  std::optional<IdleClock::TimePoint> lastActivityTime() const;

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
  void connectActions();
  void setSignedOutState();
  QLineEdit *validPasswordField() const;
  QList<QPushButton *> commandButtons() const;
  QString currentCn() const;
  void runUpdate();
  void startSessionTimers();
  void onActivity();
  void terminateApplication();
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
  // Timer ticks wait while a gateway request or a waiting alert runs.
  bool ticksHeld() const;
  int runAlert(const QString &title, const QString &message, const QStringList &buttons);
  VAROMask *ensureMask();
  // Certificate flows: the steps after a sheet has ended.
  void continueApplication(const QString &cn);
  void applicationSaved(const QString &cn, int returnCode);
  void renewalAgreed(const QString &cn, int returnCode);
  void renewalSaved(const QString &cn, const std::optional<CertInfo> &record, int returnCode);
  // The file the save dialog wrote last.
  QString savedFilePath() const;
  // Replaces the dialog of one kind; the previous one goes once its events are done.
  template <typename Dialog>
  Dialog *replaceDialog(QPointer<Dialog> &slot);

  std::unique_ptr<QMainWindow> window_;
  std::unique_ptr<Ui::AppDelegate> ui_;
  VAROMask *mask_ = nullptr;
  OffThreadRunner *runner_ = nullptr;
  IdleCountdownView *idleView_ = nullptr;
  ActivityMonitor *activityMonitor_ = nullptr;
  std::unique_ptr<X11ActivityFilter> x11Activity_;
  QTimer *keepAliveTimer_ = nullptr;
  QTimer *idleTimer_ = nullptr;
  IdleClock idleClock_;
  Terminator terminator_;
  bool userLogin_ = false;
  bool terminating_ = false;
  bool keepAlivePending_ = false;
  int alertDepth_ = 0;

  QString currentFnStatus_;
  std::optional<CertInfo> applyCertInfo_;
  std::optional<ResultMap> savePfxFileWindowResult_;
  std::optional<ResultMap> loadPfxFileWindowResult_;
  std::optional<ResultMap> chgPfxPwdWindowResult_;
  QList<BrowserInfo> depCertSelectedBrowsersInfo_;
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
};
