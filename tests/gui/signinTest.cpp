// Sign-in and sign-out against the development gateway, the function status and the buttons.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "GuiTestSupport.h"
#include "support/DevGatewayProcess.h"
#include "ui/BackgroundColorButton.h"

namespace {
// These texts are compared whole with what the alerts show, so a change of wording in the client
// has to be made here as well.
const QString kOfferApply = QStringLiteral(
    "您無「有效憑證」（含新開戶、憑證遺失、忘記憑證密碼及憑證逾期等狀況），請按「確定」開始憑證申請"
    "。");
const QString kOfferContinueApply = QStringLiteral("您的憑證申請操作未完成，繼續進行憑證申請??");
const QString kOfferRenew = QStringLiteral("您的憑證即將到期, 直接進行憑證更新??");
const QString kConfirmSignOut = QStringLiteral("您確定要執行登出並關閉應用程式??");

// Gives the names in the order of the table below. Expected lists must keep that order, since
// QCOMPARE compares them item by item: status "21" gives btnApplyCert, btnRenewCert,
// btnApplyAndRenewCert.
QStringList enabledCommands(const AppDelegate &d) {
  const QList<std::pair<const char *, QPushButton *>> buttons = {
      {"btnApplyCert", child<QPushButton>(d, "btnApplyCert")},
      {"btnRenewCert", child<QPushButton>(d, "btnRenewCert")},
      {"btnQrySvrCertInfo", child<QPushButton>(d, "btnQrySvrCertInfo")},
      {"btnQryClntCertInfo", child<BackgroundColorButton>(d, "btnQryClntCertInfo")},
      {"btnChgPfxPwd", child<BackgroundColorButton>(d, "btnChgPfxPwd")},
      {"btnDepCert", child<BackgroundColorButton>(d, "btnDepCert")},
      {"btnRmvDepCert", child<QPushButton>(d, "btnRmvDepCert")},
      {"btnApplyAndRenewCert", child<BackgroundColorButton>(d, "btnApplyAndRenewCert")}};
  QStringList out;
  for (const auto &[name, button] : buttons) {
    // isEnabled() is also false when a parent widget is disabled, so a button counts here just
    // when the user could press it.
    if (button->isEnabled()) out << QString::fromLatin1(name);
  }
  return out;
}
}  // namespace

// One gateway process serves the whole run, while the tests build their own delegates. What a test
// changes in the client settings or in the demo user's status is put back by init() before the
// next one.
class SignInTest : public QObject {
  Q_OBJECT
  std::unique_ptr<DevGatewayProcess> gateway_;

  // Types the credentials as a user would and presses the sign-in button.
  void signIn(AppDelegate &d, const QString &idno, const QString &pwd) {
    child<QLineEdit>(d, "txtUserIdNo")->setText(idno);
    child<QLineEdit>(d, "txtSecureLoginPwd")->setText(pwd);
    // Sign-in raises its alerts during this click, so the caller sets up an AlertAnswerer first.
    // Callers read the result straight after, without waiting.
    clickAsUser(child<QPushButton>(d, "btnLogin"));
  }

 private slots:
  void initTestCase() {
    gateway_ = std::make_unique<DevGatewayProcess>();
    // When a check fails in initTestCase, Qt Test skips the test functions, so none of them runs
    // without a gateway.
    QVERIFY(gateway_->started());
  }
  // Qt Test calls this before each test function and also before each data row of buttonTable.
  void init() {
    resetGatewayClient();
    gateway_->applySettings();
    // Takes back a status such as the "21" that statusFromTheGatewayDecidesTheOffer sets; the
    // gateway keeps running between tests and would otherwise still report it.
    QCOMPARE(gateway_->admin({"set-status", "--id", gateway_->demoId(), "--status", "auto"}), 0);
  }

  void signInNormalisesTheIdentityNumber() {
    QStringList events;
    RecordingDelegate d(&events);
    QVERIFY(showWindow(d));
    // The answerer writes to the same list as the delegate, so alerts and commands can be compared
    // in the order in which they happened.
    AlertAnswerer answerer(&events);
    answerer.script({"好", "取消"});
    // The number goes in with blanks and tabs around it and in lower case. The field must
    // afterwards show it in its plain form.
    signIn(d, QStringLiteral(" \t") + gateway_->demoId().toLower() + QStringLiteral("\t "),
           gateway_->demoPassword());
    QCOMPARE(child<QLineEdit>(d, "txtUserIdNo")->text(), gateway_->demoId());
    QVERIFY(d.isUserLogin());
    QCOMPARE(child<QPushButton>(d, "btnLogin")->text(), QStringLiteral("登出"));
    // A new user has no certificate: the application is offered at once, and declined.
    QCOMPARE(answerer.bodies(), (QStringList{"登入作業已完成", kOfferApply}));
    // filter() matches substrings: commands such as doApplyCert contain "do", the alert entries in
    // this list do not. An empty result means that declining started no command.
    QCOMPARE(events.filter(QStringLiteral("do")), QStringList{});
    QCOMPARE(enabledCommands(d), (QStringList{"btnApplyCert", "btnApplyAndRenewCert"}));
    // The fields have different classes; the casts give the braced list one element type.
    for (QWidget *field : {static_cast<QWidget *>(child<QLineEdit>(d, "txtUserIdNo")),
                           static_cast<QWidget *>(child<QLineEdit>(d, "txtSecureLoginPwd")),
                           static_cast<QWidget *>(child<QCheckBox>(d, "chkShowPwdPlainText"))}) {
      QVERIFY(!field->isEnabled());
    }
    QVERIFY(!child<QCheckBox>(d, "chkShowPwdPlainText")->isVisible());
    QVERIFY(!child<QLabel>(d, "lblPfxFilePath")->text().isEmpty());
    // The label and the gateway client must agree on the path. A client without a path gives an
    // empty string here, which cannot match, as the label was just found to be filled.
    QCOMPARE(testContext().gateway().getCurrentPfxFilePath().value_or(QString()),
             child<QLabel>(d, "lblPfxFilePath")->text());
  }

  void refusedSignInLeavesTheFieldsEditable() {
    QStringList events;
    RecordingDelegate d(&events);
    QVERIFY(showWindow(d));
    AlertAnswerer answerer;
    signIn(d, gateway_->demoId(), QStringLiteral("wrong-password"));
    QVERIFY(!d.isUserLogin());
    QCOMPARE(child<QPushButton>(d, "btnLogin")->text(), QStringLiteral("登入"));
    // The wording of the refusal is left open. There must be one alert, it must have text, and it
    // must not be the notice of success.
    QCOMPARE(answerer.bodies().size(), 1);
    QVERIFY(!answerer.bodies().first().isEmpty());
    QVERIFY(answerer.bodies().first() != QStringLiteral("登入作業已完成"));
    QVERIFY(child<QLineEdit>(d, "txtUserIdNo")->isEnabled());
    QVERIFY(child<QCheckBox>(d, "chkShowPwdPlainText")->isVisible());
    QVERIFY(enabledCommands(d).isEmpty());
  }

  void emptyIdentityNumberAsksForOne() {
    QStringList events;
    RecordingDelegate d(&events);
    QVERIFY(showWindow(d));
    AlertAnswerer answerer;
    child<QLineEdit>(d, "txtUserIdNo")->setText(QStringLiteral(" \t "));
    // Called directly instead of through the button, so that the return value can be checked: -1
    // when nothing is left of the number after trimming.
    QCOMPARE(d.doLogin(), -1);
    QCOMPARE(answerer.bodies(), QStringList{"身分證件號碼空白!!"});
    // The trimmed text is written back to the field even though sign-in stops, so the blanks are
    // gone.
    QCOMPARE(child<QLineEdit>(d, "txtUserIdNo")->text(), QString());
    QVERIFY(!d.isUserLogin());
  }

  // The gateway's status "21": the unfinished application is offered, the renewal is not.
  void statusFromTheGatewayDecidesTheOffer() {
    // Must come before signIn, which is when the client learns the status.
    QCOMPARE(gateway_->admin({"set-status", "--id", gateway_->demoId(), "--status", "21"}), 0);
    QStringList events;
    RecordingDelegate d(&events);
    QVERIFY(showWindow(d));
    AlertAnswerer answerer(&events);
    signIn(d, gateway_->demoId(), gateway_->demoPassword());
    // No answers are scripted here, and the doApplyCert at the end shows that the question was
    // confirmed. The list also proves that the renewal was not offered, although its button is
    // enabled.
    QCOMPARE(events,
             (QStringList{"alert:登入作業已完成", "alert:" + kOfferContinueApply, "doApplyCert"}));
    QCOMPARE(d.commands().currentFnStatus(), QStringLiteral("21"));
    QCOMPARE(enabledCommands(d),
             (QStringList{"btnApplyCert", "btnRenewCert", "btnApplyAndRenewCert"}));
  }

  void signOutDeclinedThenConfirmed() {
    QStringList events;
    RecordingDelegate d(&events);
    bool terminated = false;
    // Replaces the real ending of the program with a flag; a confirmed sign-out would otherwise
    // end the test run itself. It is set before the first chance to sign out.
    d.session().setTerminator([&] { terminated = true; });
    QVERIFY(showWindow(d));
    AlertAnswerer answerer;
    answerer.script({"好", "取消"});
    signIn(d, gateway_->demoId(), gateway_->demoPassword());
    QVERIFY(d.isUserLogin());
    // Drops the alerts of the sign-in, so that the comparison below sees just the sign-out
    // question. alerts() gives "title|body", where bodies() gives the body alone.
    answerer.clear();
    answerer.script({"取消"});
    clickAsUser(child<QPushButton>(d, "btnLogin"));
    QCOMPARE(answerer.alerts(), QStringList{"確認資訊|" + kConfirmSignOut});
    QVERIFY(d.isUserLogin());
    QVERIFY(!terminated);
    QCOMPARE(child<QPushButton>(d, "btnLogin")->text(), QStringLiteral("登出"));
    answerer.script({"好"});
    clickAsUser(child<QPushButton>(d, "btnLogin"));
    QVERIFY(terminated);
    QVERIFY(!d.isUserLogin());
    // The server's own log shows that sign-out reached the gateway and did not merely change the
    // window.
    QVERIFY(gateway_->serverLog().contains("doLogout"));
  }

  // A row holds the three inputs of setBtnStatus, then the buttons that must be enabled and the
  // events in their order.
  void buttonTable_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("certCount");
    QTest::addColumn<int>("effectCertCount");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("events");  // with the question confirmed
    QTest::newRow("10") << "10" << 0 << 0 << QStringList{"btnApplyCert", "btnApplyAndRenewCert"}
                        << QStringList{"alert:" + kOfferApply, "doApplyCert"};
    // The one row with certificates: they are queried first, then the renewal is offered.
    QTest::newRow("01") << "01" << 1 << 1 << QStringList{"btnRenewCert",        "btnQrySvrCertInfo",
                                                         "btnQryClntCertInfo",  "btnChgPfxPwd",
                                                         "btnDepCert",          "btnRmvDepCert",
                                                         "btnApplyAndRenewCert"}
                        << QStringList{"doQrySvrCertInfo", "alert:" + kOfferRenew, "doRenewCert"};
    // Both single commands are enabled here, yet the question is about the unfinished application.
    QTest::newRow("21") << "21" << 0 << 0
                        << QStringList{"btnApplyCert", "btnRenewCert", "btnApplyAndRenewCert"}
                        << QStringList{"alert:" + kOfferContinueApply, "doApplyCert"};
    // No button and no question: the combined button is disabled as well.
    QTest::newRow("00") << "00" << 0 << 0 << QStringList{} << QStringList{};
    // A status of one character must give the same buttons and events as the row "10".
    QTest::newRow("short status reads as nothing to do")
        << "1" << 0 << 0 << QStringList{"btnApplyCert", "btnApplyAndRenewCert"}
        << QStringList{"alert:" + kOfferApply, "doApplyCert"};
  }
  // Feeds the status straight into the delegate without signing in, so the rows do not depend on
  // what the gateway would report.
  void buttonTable() {
    QFETCH(QString, status);
    QFETCH(int, certCount);
    QFETCH(int, effectCertCount);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, events);
    QStringList seen;
    RecordingDelegate d(&seen);
    QVERIFY(showWindow(d));
    AlertAnswerer answerer(&seen);
    d.setBtnStatus(status, certCount, effectCertCount);
    d.invokeAutoPrcs(status);
    QCOMPARE(enabledCommands(d), enabled);
    QCOMPARE(seen, events);

    // Declining the question starts nothing; the enabled buttons stay.
    seen.clear();
    // Just invokeAutoPrcs runs again, and no command may be recorded. So in row "01" the
    // doQrySvrCertInfo seen earlier has to come from setBtnStatus. In row "00" there is no
    // question and the answer stays unused.
    answerer.script({"取消"});
    d.invokeAutoPrcs(status);
    QCOMPARE(seen.filter(QStringLiteral("do")), QStringList{});
    QCOMPARE(enabledCommands(d), enabled);

    // The combined button starts the application, else the renewal.
    seen.clear();
    child<BackgroundColorButton>(d, "btnApplyAndRenewCert")->click();
    // The expected command follows from the enabled buttons, with the application first: "21" has
    // both and gives doApplyCert, "01" gives doRenewCert. In row "00" the combined button is
    // disabled, so click() does nothing and the list stays empty.
    const QStringList combined =
        child<QPushButton>(d, "btnApplyCert")->isEnabled()   ? QStringList{"doApplyCert"}
        : child<QPushButton>(d, "btnRenewCert")->isEnabled() ? QStringList{"doRenewCert"}
                                                             : QStringList{};
    QCOMPARE(seen, combined);
  }

  // Text has to travel both ways: "abc" from the masked to the plain field when the box is ticked,
  // and the edited "abcdef" back when it is cleared.
  void passwordSwitchKeepsTheTypedText() {
    QStringList events;
    RecordingDelegate d(&events);
    QVERIFY(showWindow(d));
    child<QLineEdit>(d, "txtSecureLoginPwd")->setText(QStringLiteral("abc"));
    clickAsUser(child<QCheckBox>(d, "chkShowPwdPlainText"));
    QVERIFY(child<QLineEdit>(d, "txtLoginPwd")->isVisible());
    QVERIFY(!child<QLineEdit>(d, "txtSecureLoginPwd")->isVisible());
    QCOMPARE(child<QLineEdit>(d, "txtLoginPwd")->text(), QStringLiteral("abc"));
    child<QLineEdit>(d, "txtLoginPwd")->setText(QStringLiteral("abcdef"));
    clickAsUser(child<QCheckBox>(d, "chkShowPwd"));  // the caption presses the box too
    QVERIFY(!child<QCheckBox>(d, "chkShowPwdPlainText")->isChecked());
    QVERIFY(!child<QLineEdit>(d, "txtLoginPwd")->isVisible());
    QCOMPARE(child<QLineEdit>(d, "txtSecureLoginPwd")->text(), QStringLiteral("abcdef"));
  }

  void browsingTheFileOpensItsFolderWithoutAFileManager() {
    QStringList events;
    RecordingDelegate d(&events);
    // Put in place before the click, so that the request to open the folder is recorded and no
    // real program starts.
    FakeOpener opener;
    QTemporaryDir dir;
    d.setCurrentPfxFilePath(dir.filePath(QStringLiteral("A123456789.pfx")));
    QCOMPARE(child<QLabel>(d, "lblPfxFilePath")->text(),
             dir.filePath(QStringLiteral("A123456789.pfx")));
    child<QPushButton>(d, "btnBrowsePfxFile")->click();
    // The opener's record may appear after click() has returned, hence the retry. What is opened
    // is the folder, not the file itself.
    QTRY_COMPARE(opener.calls(), QStringList{dir.path()});
    // An empty path keeps the one the gateway client holds.
    d.setCurrentPfxFilePath(QString());
    QCOMPARE(child<QLabel>(d, "lblPfxFilePath")->text(),
             dir.filePath(QStringLiteral("A123456789.pfx")));
  }
};

QTEST_MAIN(SignInTest)
#include "signinTest.moc"
