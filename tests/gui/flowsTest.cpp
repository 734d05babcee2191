// The certificate flows of the main window against the development gateway, with every sheet
// and alert answered as a user would.
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>

#include "GuiTestSupport.h"
#include "checks/QORBirthdayWindow.h"
#include "checks/UserAgreementWindowController.h"
#include "common/TransportState.h"
#include "controller/VARODGDataSource.h"
#include "dialogs/ChgPfxPwdWindowController.h"
#include "dialogs/LoadPfxWindowController.h"
#include "dialogs/SavePfxWindowController.h"
#include "support/DevGatewayProcess.h"
#include "support/LogCapture.h"
#include "support/OpensslCli.h"
#include "support/TempHome.h"
#include "ui/BackgroundColorButton.h"
#include "ui/VAROMask.h"

namespace {
const QString kPfxPassword = QStringLiteral("Abcd1234x");
const QString kNewPassword = QStringLiteral("Wxyz5678q");
// The gateway drops a connection idle for this long, so a person's pause (kPauseMs) in a flow
// always meets a kept connection that was closed under it, as a real session often does.
const QStringList kQuickIdleGateway{"--connection-idle", "0.2"};
constexpr int kPauseMs = 400;

int occurrences(const QByteArray &log, const char *operation) {
  return int(log.count(QByteArray(" ") + operation + " "));
}

QString cellText(QTableView *table, int row) {
  return table->model() ? table->model()->index(row, 1).data().toString() : QString();
}
}  // namespace

class FlowsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<DevGatewayProcess> gateway_;
  std::unique_ptr<AppDelegate> app_;
  std::unique_ptr<AlertAnswerer> alerts_;
  std::unique_ptr<SheetDriver> sheets_;
  std::unique_ptr<LogCapture> clientLog_;

  // Signs in and declines the offer that follows.
  void signIn() {
    alerts_->script({"好", "取消"});
    child<QLineEdit>(*app_, "txtUserIdNo")->setText(gateway_->demoId());
    child<QLineEdit>(*app_, "txtSecureLoginPwd")->setText(gateway_->demoPassword());
    clickAsUser(child<QPushButton>(*app_, "btnLogin"));
    QVERIFY(app_->isUserLogin());
    alerts_->clear();
  }
  void agree() {
    sheets_->expect("UserAgreementWindowController", [](QDialog *d) {
      auto *sheet = static_cast<UserAgreementWindowController *>(d);
      sheet->chkAgree()->click();
      sheet->btnNextStep()->click();
    });
  }
  void proveIdentity() {
    sheets_->expect("QORBirthdayWindow", [this](QDialog *d) {
      auto *sheet = static_cast<QORBirthdayWindow *>(d);
      QCOMPARE(sheet->txtID()->text(), gateway_->demoId());
      sheet->txtPIN()->setText(gateway_->demoPin());
      sheet->txtBirthday()->setDate(QDate::fromString(gateway_->demoBirthday(), "yyyyMMdd"));
      sheet->btnOKOnClick();
    });
  }
  void save(const QString &path) {
    sheets_->expect("SavePfxWindowController", [path](QDialog *d) {
      auto *sheet = static_cast<SavePfxWindowController *>(d);
      sheet->lblPfxFilePath()->setText(path);
      sheet->txtPfxPwd()->setText(kPfxPassword);
      sheet->txtPfxPwdCfm()->setText(kPfxPassword);
      sheet->btnOKOnClick();
    });
  }
  void skipBrowsers() {
    // The installation asks for the file first; declining it ends the installation.
    sheets_->expect("LoadPfxWindowController", [](QDialog *d) {
      static_cast<LoadPfxWindowController *>(d)->btnCancelOnClick();
    });
  }
  // A file holding a certificate of the same name but of another serial.
  QString otherSerialFile(const QString &cn) {
    const QString key = home_->file("other.key"), cert = home_->file("other.pem");
    runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                "-days", "30", "-subj", "/CN=" + cn, "-addext", "basicConstraints=CA:FALSE"});
    QFile keyFile(key);
    keyFile.open(QIODevice::ReadOnly);
    const QString b64 =
        QString::fromLatin1(runOpenssl({"x509", "-in", cert, "-outform", "DER"}).out.toBase64());
    const QString path = home_->file("other.pfx");
    RSAUtility(testContext().services())
        .savePfxFile(b64, QString::fromUtf8(keyFile.readAll()), path, kPfxPassword);
    return path;
  }
  QString applyWholly() {
    const QString path = home_->file("Desktop/VARO/mine.pfx");
    agree();
    proveIdentity();
    save(path);
    skipBrowsers();
    app_->doApplyCert(*testContext().gateway().getCn());
    [&] { QVERIFY(flowEnded()); }();
    return path;
  }

  // Waits with a real deadline (QTRY counts its steps, and a step that waits on a request
  // counts as one) until every expected sheet was answered and none is open. When not, prints
  // what the flow went through, so a failure names the step that waited.
  bool flowEnded() {
    if (QTest::qWaitFor([this] { return sheets_->done() && !app_->currentSheet(); }, 60000))
      return true;
    for (const QString &line : flowTrace(*sheets_, *alerts_, *gateway_, *clientLog_))
      qInfo("%s", qPrintable(line));
    return false;
  }

 private slots:
  void init() {
    home_ = std::make_unique<TempHome>();
    gateway_ = std::make_unique<DevGatewayProcess>(kQuickIdleGateway);
    QVERIFY(gateway_->started());
    resetGatewayClient();
    clientLog_ = std::make_unique<LogCapture>(testContext().services().log());
    gateway_->applySettings(testContext().settings());
    app_ = std::make_unique<AppDelegate>(testContext());
    QVERIFY(showWindow(*app_));
    alerts_ = std::make_unique<AlertAnswerer>();
    sheets_ = std::make_unique<SheetDriver>(app_->window());
    signIn();
  }
  void cleanup() {
    clientLog_.reset();
    sheets_.reset();
    alerts_.reset();
    app_.reset();
    testContext().transport().reset();  // the kept connection would hold the gateway's worker
    gateway_.reset();
    home_.reset();
  }

  void wholeApplicationSavesActivatesAndShows() {
    const QString path = applyWholly();
    QVERIFY(QFile::exists(path));
    QCOMPARE(testContext().gateway().getCurrentPfxFilePath(), std::optional<QString>(path));
    QCOMPARE(child<QLabel>(*app_, "lblPfxFilePath")->text(), path);
    QVERIFY(alerts_->bodies().contains("憑證申請完成"));
    QVERIFY(child<BackgroundColorButton>(*app_, "btnChgPfxPwd")->isEnabled());
    QVERIFY(!child<QPushButton>(*app_, "btnApplyCert")->isEnabled());
    // The client view was read from the new file without asking for its password.
    QCOMPARE(dataSourceOf(child<QTableView>(*app_, "tvClntCertInfo"))->numberOfRowsInTableView(),
             5);
    QCOMPARE(cellText(child<QTableView>(*app_, "tvClntCertInfo"), 1),
             *testContext().gateway().getCn());
    QCOMPARE(cellText(child<QTableView>(*app_, "tvSvrCertInfo"), 6), QString("已完成安裝"));
    // Saved and activated: the plain key file is gone.
    QCOMPARE(QDir(home_->file(".zelp")).entryList({"*.p8"}, QDir::Files), QStringList());
  }

  // A wrong PIN: the identity sheet comes back with the gateway's words and what was typed but
  // the PIN; the right one goes on with the same application, the agreement not asked again.
  void refusedIdentityIsTypedAgainInTheSameFlow() {
    const QDate birthday = QDate::fromString(gateway_->demoBirthday(), "yyyyMMdd");
    agree();
    sheets_->expect("QORBirthdayWindow", [birthday](QDialog *d) {
      auto *sheet = static_cast<QORBirthdayWindow *>(d);
      sheet->txtPIN()->setText("0000");
      sheet->txtBirthday()->setDate(birthday);
      sheet->btnOKOnClick();
    });
    sheets_->expect("QORBirthdayWindow", [this, birthday](QDialog *d) {
      auto *sheet = static_cast<QORBirthdayWindow *>(d);
      QVERIFY(sheet->lblMessage()->isVisible());
      QCOMPARE(sheet->lblMessage()->text(), QString("<1202>身分驗證失敗，請確認您輸入的資料"));
      QCOMPARE(sheet->txtID()->text(), gateway_->demoId());
      QCOMPARE(sheet->txtBirthday()->date(), birthday);
      QVERIFY(sheet->txtPIN()->text().isEmpty());
      sheet->txtPIN()->setText(gateway_->demoPin());
      sheet->btnOKOnClick();
    });
    save(home_->file("Desktop/VARO/mine.pfx"));
    skipBrowsers();
    app_->doApplyCert(*testContext().gateway().getCn());
    QVERIFY(flowEnded());
    QCOMPARE(sheets_->seen.count("UserAgreementWindowController"), 1);
    QVERIFY(alerts_->bodies().contains("憑證申請完成"));
  }

  // The walk that once ended without an activation: a session open for a while (keep-alive
  // ticks), a refused identity check, the right one asked again, then a save dialog answered
  // late. Every step comes after a pause in which the gateway closed the kept connection, and
  // the activation is the sixth such request: libcurl, once it had retried five of them on one
  // handle, gave up on the next without sending it.
  void slowSaveAfterRefusedIdentityStillActivates() {
    const QString cn = *testContext().gateway().getCn();
    ManualClock clock;
    app_->session().setTimeSource(clock.source());
    for (int tick = 0; tick < 3; ++tick) {
      QTest::qWait(kPauseMs);
      app_->doIAmAlive();
    }
    const QDate birthday = QDate::fromString(gateway_->demoBirthday(), "yyyyMMdd");
    agree();
    sheets_->expect("QORBirthdayWindow", [this, birthday](QDialog *d) {
      auto *sheet = static_cast<QORBirthdayWindow *>(d);
      QTimer::singleShot(kPauseMs, sheet, [this, sheet, birthday] {
        sheet->txtPIN()->setText(gateway_->demoPin() + "9");
        sheet->txtBirthday()->setDate(birthday);
        sheet->btnOKOnClick();
      });
    });
    sheets_->expect("QORBirthdayWindow", [this](QDialog *d) {  // asked again, in the same flow
      auto *sheet = static_cast<QORBirthdayWindow *>(d);
      QTimer::singleShot(kPauseMs, sheet, [this, sheet] {
        sheet->txtPIN()->setText(gateway_->demoPin());
        sheet->btnOKOnClick();
      });
    });
    const QString path = home_->file("slow.pfx");
    sheets_->expect("SavePfxWindowController", [this, path, &clock](QDialog *d) {
      auto *sheet = static_cast<SavePfxWindowController *>(d);
      clock.set(300);
      app_->doIAmAlive();
      QTimer::singleShot(2500, sheet, [sheet, path] {
        sheet->lblPfxFilePath()->setText(path);
        sheet->txtPfxPwd()->setText(kPfxPassword);
        sheet->txtPfxPwdCfm()->setText(kPfxPassword);
        sheet->btnOKOnClick();
      });
    });
    skipBrowsers();
    const int activations = occurrences(gateway_->serverLog(), "activeCert");
    app_->doApplyCert(cn);
    QVERIFY(flowEnded());
    QVERIFY2(alerts_->bodies().contains("憑證申請完成"), qPrintable(alerts_->bodies().join('|')));
    QTRY_COMPARE(occurrences(gateway_->serverLog(), "activeCert"), activations + 1);
    QCOMPARE(occurrences(gateway_->serverLog(), "iAmAlive"), 4);
    app_->setBtnStatus();
    QCOMPARE(app_->commands().currentFnStatus().left(1), QString("0"));
  }

  // An activation that cannot be sent says why: here the session key went while the save
  // dialog was open.
  void activationWithoutSessionKeySaysWhy() {
    const QString path = home_->file("unsent.pfx");
    agree();
    proveIdentity();
    sheets_->expect("SavePfxWindowController", [path](QDialog *d) {
      auto *sheet = static_cast<SavePfxWindowController *>(d);
      testContext().gateway().setAesKey(std::nullopt);
      sheet->lblPfxFilePath()->setText(path);
      sheet->txtPfxPwd()->setText(kPfxPassword);
      sheet->txtPfxPwdCfm()->setText(kPfxPassword);
      sheet->btnOKOnClick();
    });
    const int activations = occurrences(gateway_->serverLog(), "activeCert");
    app_->doApplyCert(*testContext().gateway().getCn());
    QVERIFY(flowEnded());
    QTRY_VERIFY(!alerts_->bodies().isEmpty());
    const QString body = alerts_->bodies().front();
    QVERIFY2(body.contains("54701") && body.contains("沒有工作階段金鑰"), qPrintable(body));
    QVERIFY(QFile::exists(path));
    QCOMPARE(occurrences(gateway_->serverLog(), "activeCert"), activations);
  }

  void cancelsEachWithItsOwnMessage() {
    const QString cn = *testContext().gateway().getCn();
    sheets_->expect("UserAgreementWindowController", [](QDialog *d) {
      static_cast<UserAgreementWindowController *>(d)->btnCancelOnClick();
    });
    app_->doApplyCert(cn);
    QVERIFY(flowEnded());
    QVERIFY(alerts_->bodies().isEmpty());
    QVERIFY(!findMask(*app_) || !findMask(*app_)->isVisible());

    agree();
    sheets_->expect("QORBirthdayWindow",
                    [](QDialog *d) { static_cast<QORBirthdayWindow *>(d)->btnCancelOnClick(); });
    app_->doApplyCert(cn);
    QVERIFY(flowEnded());
    QVERIFY(alerts_->bodies().isEmpty());

    agree();
    proveIdentity();
    sheets_->expect("SavePfxWindowController", [](QDialog *d) {
      static_cast<SavePfxWindowController *>(d)->btnCancelOnClick();
    });
    app_->doApplyCert(cn);
    // A key pair is made before the save dialog: as slow as a whole application on a busy host.
    QVERIFY(flowEnded());
    QTRY_COMPARE(alerts_->bodies(), QStringList{"使用者取消儲存憑證檔，憑證申請未完成"});
    QVERIFY(!findMask(*app_)->isVisible());
  }

  void unfinishedApplicationUsesStoredKey() {
    const QString cn = *testContext().gateway().getCn();
    agree();
    proveIdentity();
    sheets_->expect("SavePfxWindowController", [](QDialog *d) {
      static_cast<SavePfxWindowController *>(d)->btnCancelOnClick();
    });
    app_->doApplyCert(cn);
    QVERIFY(flowEnded());
    app_->setBtnStatus();
    QCOMPARE(app_->commands().currentFnStatus().left(1), QString("2"));
    const QString path = home_->file("later.pfx");
    agree();
    proveIdentity();
    sheets_->expect("SavePfxWindowController", [path](QDialog *d) {
      auto *sheet = static_cast<SavePfxWindowController *>(d);
      QCOMPARE(sheet->b64PrivateKey.value_or(QString()), QString(""));
      sheet->lblPfxFilePath()->setText(path);
      sheet->txtPfxPwd()->setText(kPfxPassword);
      sheet->txtPfxPwdCfm()->setText(kPfxPassword);
      sheet->btnOKOnClick();
    });
    skipBrowsers();
    app_->doApplyCert(cn);
    QVERIFY(flowEnded());
    QVERIFY(QFile::exists(path));
    QVERIFY(alerts_->bodies().contains("憑證申請完成"));
  }

  void dueRenewalChecksTheOldFile() {
    const QString old = applyWholly();
    const QString cn = *testContext().gateway().getCn();
    QCOMPARE(gateway_->admin({"renewal-window", "--id", gateway_->demoId()}), 0);
    app_->setBtnStatus();
    QCOMPARE(app_->commands().currentFnStatus(), QString("01"));
    alerts_->clear();
    agree();
    const QString other = otherSerialFile(cn);
    std::optional<CertInfo> oldInfo;
    QCOMPARE(RSAUtility(testContext().services()).loadPfx(old, kPfxPassword, &oldInfo), 0);
    const QString kept = home_->file("Desktop/VARO/mine." + oldInfo->value("serial") + ".pfx");
    sheets_->expect("LoadPfxWindowController", [this, old, other](QDialog *d) {
      auto *sheet = static_cast<LoadPfxWindowController *>(d);
      QCOMPARE(sheet->lblPfxFilePath()->text(), old);
      alerts_->script({"確定", "確定", "取代"});  // saved over the old file: asked first
      sheet->txtPfxFilePwd()->setText("wrong");
      sheet->btnOkOnClick();  // refused: the sheet stays open
      sheet->lblPfxFilePath()->setText(other);
      sheet->txtPfxFilePwd()->setText(kPfxPassword);
      sheet->btnOkOnClick();  // a certificate of another serial: refused too
      QVERIFY(sheet->isVisible());
      sheet->lblPfxFilePath()->setText(old);
      sheet->txtPfxFilePwd()->setText(kPfxPassword);
      sheet->btnOkOnClick();
    });
    save(old);
    skipBrowsers();
    app_->doRenewCert(cn);
    QVERIFY(flowEnded());
    QVERIFY(alerts_->bodies().contains("憑證檔格式錯誤或不是指定的憑證檔!!"));
    QVERIFY(alerts_->bodies().contains("錯誤的憑證檔(憑證序號錯誤)，請重新選擇憑證"));
    // The old file was replaced; the message says where it is kept.
    QVERIFY2(alerts_->bodies().contains("憑證更新完成!!\n原有的憑證檔已保留於 " + kept),
             qPrintable(alerts_->bodies().join('|')));
    QVERIFY(QFile::exists(kept));
    app_->setBtnStatus();
    QCOMPARE(app_->commands().currentFnStatus(), QString("00"));
  }

  void unfinishedRenewalNeedsNoOldFile() {
    const QString old = applyWholly();
    const QString cn = *testContext().gateway().getCn();
    QCOMPARE(gateway_->admin({"renewal-window", "--id", gateway_->demoId()}), 0);
    std::optional<QString> cert, err;
    std::optional<CertInfo> record;  // issued, never saved: the renewal is left unfinished
    QCOMPARE(testContext().gateway().renewCert(cn, old, kPfxPassword, &cert, &record, &err), 0);
    app_->setBtnStatus();
    QCOMPARE(app_->commands().currentFnStatus(), QString("02"));
    alerts_->clear();
    agree();
    save(home_->file("renewed.pfx"));
    skipBrowsers();
    app_->doRenewCert(cn);
    QVERIFY(flowEnded());
    QVERIFY(!sheets_->seen.mid(0, 2).contains("LoadPfxWindowController"));
    QVERIFY(alerts_->bodies().contains("憑證更新完成!!"));
    QVERIFY(QFile::exists(home_->file("renewed.pfx")));
  }

  void refusedRenewal() {
    agree();
    app_->doRenewCert(*testContext().gateway().getCn());
    QVERIFY(flowEnded());
    QTRY_COMPARE(alerts_->bodies(), QStringList{"您目前不允許進行憑證更新"});
  }

  void passwordChangeFollowsTheCurrentFile() {
    const QString path = applyWholly();
    alerts_->clear();
    sheets_->expect("ChgPfxPwdWindowController", [](QDialog *d) {
      auto *sheet = static_cast<ChgPfxPwdWindowController *>(d);
      sheet->txtOldPwd()->setText(kPfxPassword);
      sheet->txtNewPwd()->setText(kNewPassword);
      sheet->txtNewPwdCfm()->setText(kNewPassword);
      sheet->btnOkOnClick();
    });
    app_->doChangePfxPwd(QString());
    QVERIFY(flowEnded());
    QTRY_COMPARE(alerts_->bodies(), QStringList{"密碼變更完成"});
    std::optional<CertInfo> info;
    QCOMPARE(RSAUtility(testContext().services()).loadPfx(path, kNewPassword, &info), 0);
    QCOMPARE(RSAUtility(testContext().services()).loadPfx(path, kPfxPassword, &info), 52303);
    QCOMPARE(testContext().gateway().getCurrentPfxFilePwd(), std::optional<QString>(kNewPassword));
    QCOMPARE(app_->doQryClntCertInfo(QString(), true), 0);  // read with the held password
  }
};

QTEST_MAIN(FlowsTest)
#include "flowsTest.moc"
