#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class AlertPresenter;
class BrowserInstallation;
class CertificateFlows;
class CertificateViews;
class ClientContext;
class CommandButtons;
class CurrentPfxFile;
class DesktopFlowHost;
class MainWindow;
class OffThreadRunner;
class PfxFileSheets;
class ReminderTimer;
class QDialog;
class QMainWindow;
class SheetPresenter;
class SignInSession;
class VAROLib;

// The desktop client's controller: makes the main window and the parts that do its work,
// wires the buttons and timers to them, and keeps the client's operations under their names,
// each a short forwarder to the part that does the job.
class AppDelegate : public QObject {
  Q_OBJECT
 public:
  explicit AppDelegate(ClientContext &context, QObject *parent = nullptr);
  ~AppDelegate() override;

  // --- Start and end -----------------------------------------------------------------------
  void applicationDidFinishLaunching();
  void initUI();
  void applicationWillTerminate();
  VAROLib &getVAROlib() const;
  static QString createIdno();

  // --- Messages and the overlay ----------------------------------------------------------------
  void doAlert(const QString &message);
  bool doConfirm(const QString &message);
  void showErrMsg(int32_t code);
  void showErrMsg(int32_t code, const std::optional<QString> &errMsg2);
  void showMask(const std::optional<QString> &prompt);
  void showIdle(const QString &prompt);
  void hideMask();

  // --- Sign-in, idle clock, buttons ------------------------------------------------------------
  int32_t doLogin();
  int32_t doLogout();
  bool isUserLogin() const;
  void doIAmAlive();
  void checkIdle();
  void registerEventMonitor();
  void setBtnStatus();
  void setBtnStatus(const QString &fnStatus, int32_t certCount, int32_t effectCertCount);
  void invokeAutoPrcs(const QString &fnStatus);
  void setCurrentPfxFilePath(const std::optional<QString> &path);

  // --- Flows the command buttons start -----------------------------------------------------------
  virtual int32_t doApplyCert(const QString &cn);
  virtual int32_t doRenewCert(const QString &cn);
  virtual int32_t doQrySvrCertInfo(const QString &cn);
  virtual int32_t doQryClntCertInfo(const QString &cn, bool tryToLoad = false);
  virtual int32_t doChangePfxPwd(const QString &cn);
  virtual int32_t doDepCert(const QString &cn);
  virtual int32_t doRmvDepCert(const QString &cn);

  // --- The window and its parts --------------------------------------------------------------
  QMainWindow *window() const;
  // The certificate dialog that shows, if any.
  QDialog *currentSheet() const;
  SignInSession &session() const { return *session_; }
  CommandButtons &commands() const { return *commands_; }
  CertificateViews &views() const { return *views_; }
  SheetPresenter &sheets() const { return *sheets_; }
  PfxFileSheets &pfxFileSheets() const { return *pfxFileSheets_; }
  AlertPresenter &alerts() const { return *alerts_; }
  OffThreadRunner &runner() const { return *runner_; }

 public slots:
  // Ended from outside (signal, desktop session): signs out at the gateway, no question asked.
  void endSession();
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
  // False when it has ended the application (no answer, or the update path).
  bool doVersionCheck();
  void runUpdate();
  void connectActions();
  QString currentCn() const;
  void forgetUser();

  ClientContext &context_;
  std::unique_ptr<MainWindow> mainWindow_;
  std::unique_ptr<AlertPresenter> alerts_;
  std::unique_ptr<OffThreadRunner> runner_;
  std::unique_ptr<SheetPresenter> sheets_;
  std::unique_ptr<CurrentPfxFile> currentPfxFile_;
  std::unique_ptr<PfxFileSheets> pfxFileSheets_;
  std::unique_ptr<CertificateViews> views_;
  std::unique_ptr<CommandButtons> commands_;
  std::unique_ptr<SignInSession> session_;
  std::unique_ptr<DesktopFlowHost> flowHost_;
  std::unique_ptr<CertificateFlows> flows_;
  std::unique_ptr<BrowserInstallation> installation_;
  ReminderTimer *reminders_ = nullptr;  // a child of this object
};
