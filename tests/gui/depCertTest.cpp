// The browser-choice dialog and the deployment flows, with fake browsers and, for the flows,
// the development gateway. The controller's own sheets and waiting alerts carry the flows; only
// the load-certificate dialog is scripted.
#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "GuiTestSupport.h"
#include "common/TransportState.h"
#include "deployment/FakeBrowsers.h"
#include "deployment/ui/DepCertWindowController.h"
#include "deployment/ui/DeploymentFlow.h"
#include "gateway/VAROLib.h"
#include "pki/RSAUtility.h"
#include "platform/ApplicationRegistry.h"
#include "support/DevGatewayProcess.h"
#include "support/LogCapture.h"
#include "support/OpensslCli.h"
#include "support/SignedInDemoUser.h"
#include "support/TempHome.h"

namespace {
const QString kSafari = ApplicationRegistry::kSafari;
const QString kChrome = ApplicationRegistry::kChrome;
const QString kFirefox = ApplicationRegistry::kFirefox;
const QString kPfxPassword = QStringLiteral("Abcd1234x");

// Makes a record as browser discovery would deliver it. The path leads nowhere, which does not
// matter to the dialog; "selected" decides which buttons start with a border.
BrowserInfo record(const QString &id, const QString &name, bool selected) {
  return {{"bundleId", id},
          {"name", name},
          {"path", "/nonexistent/" + name + ".desktop"},
          {"defaultBrowser", "N"},
          {"selected", selected ? "Y" : "N"}};
}

// What "certutil -L" lists in a database.
QString certutilList(const QString &database) {
  // A tool that does not start gives an empty text. The removal test therefore first sees the
  // certificate listed before it checks that it has gone.
  QProcess tool;
  tool.start("certutil", {"-L", "-d", database});
  tool.waitForFinished(60000);
  return QString::fromUtf8(tool.readAllStandardOutput());
}

// True only if the tool ended by itself within a minute with exit code 0.
bool certutil(const QStringList &args) {
  QProcess tool;
  tool.start("certutil", args);
  return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit &&
         tool.exitCode() == 0;
}

// Keeps the order of the records, since the order is part of what the tests compare.
QStringList idsOf(const BrowserInfoList &records) {
  QStringList ids;
  for (const BrowserInfo &r : records) ids << r.value("bundleId");
  return ids;
}

// Adds one list per confirmation, so the number of lists tells how often the dialog reported a
// choice.
struct Recorder : DepCertWindowControllerDelegate {
  void getDepCertWindowData(const BrowserInfoList &browsersInfo) override {
    received << browsersInfo;
  }
  QList<BrowserInfoList> received;
};

// The controller as the deployment flows see it; the load dialog answers as scripted.
class ControllerHost : public DeploymentHost {
 public:
  explicit ControllerHost(AppDelegate &controller) : controller_(controller) {}
  // Asks for the current context on every call instead of keeping a reference that a reset would
  // leave dangling.
  VAROLib &getVAROlib() override { return testContext().gateway(); }
  QWidget *mainWindow() override { return controller_.window(); }
  void beginSheet(QDialog *sheet, SheetHandler handler) override {
    controller_.sheets().beginSheet(sheet, std::move(handler));
  }
  void doAlert(const QString &message) override { controller_.doAlert(message); }
  // Notes which certificate the flow asks for and answers at once, before returning. The flow thus
  // continues inside doDepCert() with no dialog to operate.
  void showLoadPfxWindow(const QString &cn, const QString &issuer, const QString &hexSerial,
                         const QString &certHash, LoadHandler handler) override {
    expectations = QStringList{cn, issuer, hexSerial, certHash};
    handler(loadCode, loadResult);
  }

  void browsersChanged(bool installed) override {
    if (onBrowsersChanged) onBrowsersChanged(installed);
  }

  std::function<void(bool)> onBrowsersChanged;
  // 1 goes on with loadResult and 0 is the user's cancel. With another code, such as the 7 used
  // below, the flow ends without a word.
  int loadCode = 1;
  LoadedFile loadResult;
  QStringList expectations;

 private:
  AppDelegate &controller_;
};
}  // namespace

// Qt Test runs each private slot as a test of its own. The first ones use the dialog with made-up
// records; the later ones run whole flows through a Fixture.
class DepCertTest : public QObject {
  Q_OBJECT
 private slots:
  // Runs before each test, so the context is replaced before a Fixture takes references to its
  // library and settings.
  void init() { resetGatewayClient(); }

  // ------------------------------------------------------------------------ the dialog alone

  void multipleChoiceTogglesAndConfirmsInFixedOrder() {
    QStringList events;
    RecordingDelegate controller(&events);
    QVERIFY(showWindow(controller));
    LogCapture log(testContext().services().log());
    Recorder recorder;
    // The main window is the dialog's parent and owns it; the tests do not delete it.
    auto *dialog = new DepCertWindowController(testContext().services().log(), controller.window());
    dialog->setDelegate(&recorder);
    // In mode "M" each click toggles one browser and leaves the others alone.
    dialog->setSelectMode("M");
    dialog->setBrowsersInfo({record(kSafari, "Safari", false),
                             record(kChrome, "Google Chrome", true),
                             record(kFirefox, "Firefox", false)});
    QList<int> codes;
    controller.sheets().beginSheet(dialog, [&](int code) { codes << code; });
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->browserBtns().size(), 3);
    QCOMPARE(dialog->imgBtnChrome()->text(), QString("Google Chrome"));
    QVERIFY(dialog->imgBtnSafari()->isVisible() && dialog->imgBtnFireFox()->isVisible());
    QVERIFY(DepCertWindowController::hasBorder(dialog->imgBtnChrome()));
    QVERIFY(!DepCertWindowController::hasBorder(dialog->imgBtnFireFox()));

    // Chrome starts chosen and is switched off, the other two are switched on. Firefox is clicked
    // before Safari so that the click order differs from the order of the result.
    clickAsUser(dialog->imgBtnFireFox());
    clickAsUser(dialog->imgBtnChrome());  // a second click removes the border
    clickAsUser(dialog->imgBtnSafari());
    QVERIFY(!DepCertWindowController::hasBorder(dialog->imgBtnChrome()));
    QVERIFY(log.contains("Firefox button was clicked!!"));
    clickAsUser(dialog->btnOk());
    // Confirming closes the sheet with code 1, and the choice has gone to the delegate exactly
    // once.
    QCOMPARE(codes, QList<int>{1});
    QCOMPARE(recorder.received.size(), 1);
    QCOMPARE(idsOf(recorder.received.first()),
             (QStringList{kSafari, kFirefox}));  // not click order
    // The delegate gets the whole records, not just their ids.
    QCOMPARE(recorder.received.first().first().value("name"), QString("Safari"));
  }

  // In mode "S" choosing one browser takes the border from the other, and a click on the chosen
  // one does not clear it. There is thus still a choice to confirm at the end.
  void singleChoiceMovesTheBorder() {
    QStringList events;
    RecordingDelegate controller(&events);
    QVERIFY(showWindow(controller));
    Recorder recorder;
    auto *dialog = new DepCertWindowController(testContext().services().log(), controller.window());
    dialog->setDelegate(&recorder);
    dialog->setSelectMode("S");
    dialog->setBrowsersInfo(
        {record(kChrome, "Chromium", true), record(kFirefox, "Firefox", false)});
    controller.sheets().beginSheet(dialog, {});
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(!dialog->imgBtnSafari()->isVisible());  // not installed: no button
    clickAsUser(dialog->imgBtnFireFox());
    QVERIFY(DepCertWindowController::hasBorder(dialog->imgBtnFireFox()));
    QVERIFY(!DepCertWindowController::hasBorder(dialog->imgBtnChrome()));
    clickAsUser(dialog->imgBtnFireFox());  // stays chosen
    QVERIFY(DepCertWindowController::hasBorder(dialog->imgBtnFireFox()));
    clickAsUser(dialog->btnOk());
    // value(0) gives an empty list if nothing was reported, so the comparison fails instead of
    // reading past the end.
    QCOMPARE(idsOf(recorder.received.value(0)), QStringList{kFirefox});
  }

  // Nothing chosen (mode "S" with "ALL" alone chooses nothing): confirming keeps the dialog
  // open with the error alert; cancelling ends it with 0. Other modes ignore clicks.
  void nothingChosenAndCancel() {
    QStringList events;
    RecordingDelegate controller(&events);
    QVERIFY(showWindow(controller));
    Recorder recorder;
    auto *dialog = new DepCertWindowController(testContext().services().log(), controller.window());
    dialog->setDelegate(&recorder);
    // "X" is neither "M" nor "S", so the click on Chrome below changes nothing.
    dialog->setSelectMode("X");
    dialog->setBrowsersInfo({record(kChrome, "Chrome", false), record(kFirefox, "Firefox", false)});
    QList<int> codes;
    controller.sheets().beginSheet(dialog, [&](int code) { codes << code; });
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    clickAsUser(dialog->imgBtnChrome());
    QVERIFY(!DepCertWindowController::hasBorder(dialog->imgBtnChrome()));

    AlertAnswerer answerer;
    // This alert's button reads 確定, not the default 好, so it has to be scripted.
    answerer.script({QStringLiteral("確定")});
    // The click returns only after the alert has been answered from the timer, so the alert can be
    // checked on the very next line.
    dialog->btnOk()->click();
    QCOMPARE(answerer.alerts(), QStringList{QStringLiteral("錯誤|未選擇任何目的瀏覽器")});
    QVERIFY(dialog->isVisible());
    // The failed confirmation told neither the sheet's handler nor the delegate.
    QVERIFY(codes.isEmpty() && recorder.received.isEmpty());
    clickAsUser(dialog->btnCancel());
    QCOMPARE(codes, QList<int>{0});
    QVERIFY(recorder.received.isEmpty());

    // A dialog that was given no browsers at all still opens, with none of its buttons visible.
    auto *empty = new DepCertWindowController(testContext().services().log(), controller.window());
    empty->setSelectMode("S");
    controller.sheets().beginSheet(empty, {});
    QVERIFY(QTest::qWaitForWindowExposed(empty));
    for (QAbstractButton *button : empty->browserBtns()) QVERIFY(!button->isVisible());
  }

  // ------------------------------------------------------------- the flows on the gateway

  void installationModeNOpensTheChosenBrowsers() {
    // Follows mode "N", in which the configured browsers are used without asking, through success,
    // a configuration that matches no browser, a cancelled load dialog and an unknown load code.
    Fixture f;
    QVERIFY(f.ready());
    f.lib().setSysCfg("depCert.mode", "N");
    // Firefox is named first here, yet Chrome is opened first below: the order of discovery
    // counts, not that of the setting.
    f.lib().setSysCfg("depCert.selectedBrowser", "FireFox,Chrome");
    AlertAnswerer answerer;
    QCOMPARE(f.flow.doDepCert(f.cn), 0);
    const CertInfo last = *f.lib().getLastActiveCertInfo(f.cn);
    // The load dialog is asked for exactly the last active certificate, with an empty hash.
    QCOMPARE(f.host.expectations,
             (QStringList{last.value("cn"), last.value("issuer"), last.value("hexSerial"), ""}));
    // The file that was loaded becomes the current one.
    QCOMPARE(f.lib().getCurrentPfxFilePath(), std::optional<QString>(f.pfx));
    // Then what the browsers' own databases got: Chrome's is made, Firefox has no profile yet.
    QCOMPARE(answerer.bodies(),
             (QStringList{"接下來將為您進行瀏覽器憑證安裝",
                          "憑證已安裝到下列瀏覽器：\n・Chrome／Chromium\n\n"
                          "憑證未能安裝到下列瀏覽器：\n・Firefox：找不到 Firefox 設定檔，"
                          "請先開啟並關閉一次 Firefox 後再試一次"}));
    // The fake browsers run as separate processes, so their calls are waited for instead of read
    // at once.
    const QStringList calls = f.browsers.waitForCalls(2);
    QCOMPARE(calls.size(), 2);  // discovery order: Chrome, then Firefox
    QVERIFY(calls[0].startsWith("google-chrome.desktop\tfile:////") && calls[0].endsWith(".html"));
    QVERIFY(calls[1].startsWith("firefox.desktop\tfile:////"));

    // "Internet Explorer" selects nothing: the installation fails after the notice.
    answerer.clear();
    f.lib().setSysCfg("depCert.selectedBrowser", "Internet Explorer");
    f.flow.doDepCert(f.cn);
    QCOMPARE(answerer.bodies(),
             (QStringList{"接下來將為您進行瀏覽器憑證安裝", "瀏覽器憑證安裝失敗"}));

    answerer.clear();
    // 0 is the user's cancel: the only alert says so, and the notice of the coming installation is
    // not shown.
    f.host.loadCode = 0;
    f.flow.doDepCert(f.cn);
    QCOMPARE(answerer.bodies(), QStringList{"使用者按下取消鍵，無法進行瀏覽器憑證安裝"});
    answerer.clear();
    // Neither success nor cancel: the flow stops without any alert.
    f.host.loadCode = 7;
    f.flow.doDepCert(f.cn);
    QVERIFY(answerer.alerts().isEmpty());
    // Waits for a third call that must not come; the three later runs opened no browser.
    QCOMPARE(f.browsers.waitForCalls(3).size(), 2);
  }

  void installationThroughTheDialog() {
    Fixture f;
    QVERIFY(f.ready());
    f.lib().setSysCfg("depCert.mode", "M");
    f.lib().setSysCfg("depCert.selectedBrowser", "DEFAULT");  // Firefox, the https handler
    AlertAnswerer answerer;
    f.flow.doDepCert(f.cn);
    // doDepCert() has returned while its sheet is still open, so the rest of the flow runs when
    // the sheet's buttons are clicked.
    DepCertWindowController *dialog = f.flow.depCertController();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->selectMode(), QString("M"));
    // "DEFAULT" was resolved to the https handler, so only Firefox has the border at first.
    QVERIFY(DepCertWindowController::hasBorder(dialog->imgBtnFireFox()));
    QVERIFY(!DepCertWindowController::hasBorder(dialog->imgBtnChrome()));
    QCOMPARE(dialog->imgBtnChrome()->text(), QString("Google Chrome"));
    clickAsUser(dialog->imgBtnChrome());
    clickAsUser(dialog->btnOk());
    // Firefox was chosen from the start and Chrome added later, but the result is in discovery
    // order again.
    QCOMPARE(idsOf(f.flow.depCertSelectedBrowsersInfo()), (QStringList{kChrome, kFirefox}));
    const QStringList calls = f.browsers.waitForCalls(2);
    QCOMPARE(calls.size(), 2);
    QVERIFY(calls[0].startsWith("google-chrome.desktop\tfile:////"));
    QVERIFY(calls[1].startsWith("firefox.desktop\tfile:////"));
    // One alert only: after the dialog there is no advance notice as in mode "N".
    QCOMPARE(answerer.bodies().size(), 1);  // what the browsers' databases got
    QVERIFY(answerer.bodies().first().startsWith("憑證已安裝到下列瀏覽器：\n・Chrome／Chromium"));

    // A new dialog each time; cancelling it installs nothing.
    answerer.clear();
    f.flow.doDepCert(f.cn);
    QVERIFY(f.flow.depCertController() != dialog);
    QVERIFY(QTest::qWaitForWindowExposed(f.flow.depCertController()));
    clickAsUser(f.flow.depCertController()->btnCancel());
    // The cancel of this dialog has its own wording, different from that of the load dialog.
    QCOMPARE(answerer.bodies(), QStringList{"使用者按下取消鍵"});

    // A file that does not open: the installation fails after the dialog.
    answerer.clear();
    // The password is not tried until the dialog has been confirmed, so the dialog still opens
    // before the failure shows.
    f.host.loadResult.password = "wrong-password";
    f.flow.doDepCert(f.cn);
    QVERIFY(QTest::qWaitForWindowExposed(f.flow.depCertController()));
    clickAsUser(f.flow.depCertController()->btnOk());
    QCOMPARE(answerer.bodies(), QStringList{"瀏覽器憑證安裝失敗"});
    // Still the two calls of the first run: neither the cancelled nor the failed installation
    // opened a page.
    QCOMPARE(f.browsers.waitForCalls(3).size(), 2);
  }

  // Sets up two Firefox profiles: "work", with no password but locked by a running process, and
  // "guarded", with a password. Installing and removing must deal with each on its own and report
  // each by name.
  void browserDatabasesAskForTheirPasswordAndNameTheLockedProfile() {
    Fixture f;
    QVERIFY(f.ready());
    const QString root = f.home.file(".mozilla/firefox");
    QVERIFY(QDir().mkpath(root + "/w.work") && QDir().mkpath(root + "/g.guarded"));
    QVERIFY(certutil({"-N", "--empty-password", "-d", "sql:" + root + "/w.work"}));
    const QString secret = writeFile(f.home.file("db-secret"), "db-secret\n");
    // certutil reads the password from the file, so it does not stop to ask for one.
    QVERIFY(certutil({"-N", "-d", "sql:" + root + "/g.guarded", "-f", secret}));
    // With IsRelative=1 the paths count from the directory of profiles.ini, so w.work is the
    // directory made above.
    writeFile(root + "/profiles.ini",
              "[Profile0]\nName=work\nIsRelative=1\nPath=w.work\n\n"
              "[Profile1]\nName=guarded\nIsRelative=1\nPath=g.guarded\n");
    // Firefox runs with the "work" profile: its lock names a live process.
    QProcess running;
    // Any live process will do; sleep supplies a process number that stays valid during the test.
    running.start("sleep", {"60"});
    QVERIFY(running.waitForStarted());
    // The lock is a symbolic link whose target is text, an address and "+" with the process
    // number. No file of that name has to exist.
    QVERIFY(QFile::link(QString("127.0.0.1:+%1").arg(running.processId()), root + "/w.work/lock"));
    f.lib().setSysCfg("depCert.mode", "N");
    f.lib().setSysCfg("depCert.selectedBrowser", "FireFox,Chrome");
    AlertAnswerer answerer;
    QStringList prompts;
    QTimer typist;
    // AlertAnswerer handles message boxes only, so the password dialog needs a timer of its own.
    QObject::connect(&typist, &QTimer::timeout, [&] {
      auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
      if (!dialog || dialog->objectName() != "nssPasswordDialog") return;
      prompts << dialog->labelText();
      // The prompt was added just above, so a size of 1 means the first one. It gets the wrong
      // password and every later one the right password.
      dialog->setTextValue(prompts.size() == 1 ? "not-it" : "db-secret");
      dialog->accept();
    });
    typist.start(20);

    f.flow.doDepCert(f.cn);
    // Both prompts are for "guarded"; the locked "work" is reported without asking for anything.
    QCOMPARE(prompts.size(), 2);  // a wrong password is asked again
    QVERIFY(prompts[0].startsWith("Firefox 設定檔「guarded」"));
    QVERIFY(prompts[1].startsWith("密碼錯誤"));
    // Body 0 is the advance notice. value() gives an empty string if the second alert is missing,
    // so the comparison fails cleanly.
    QCOMPARE(answerer.bodies().value(1),
             QString("憑證已安裝到下列瀏覽器：\n・Chrome／Chromium\n・Firefox 設定檔「guarded」\n\n"
                     "憑證未能安裝到下列瀏覽器：\n・Firefox 設定檔「work」：Firefox 正在使用這個"
                     "設定檔，請關閉 Firefox 後再試一次"));

    // Removal says per database what went, and names what it could not do.
    answerer.clear();
    // Emptied so that the count starts again and the first prompt of the removal gets the wrong
    // password too.
    prompts.clear();
    // Answers the question only; the result alert after it gets the default button.
    answerer.script({"移除"});
    QCOMPARE(f.flow.doRmvDepCert(f.cn), 0);
    // Takes the text up to the first blank line, which is the part about the databases.
    QCOMPARE(
        answerer.bodies().value(1).section("\n\n", 0, 0),
        QString("瀏覽器憑證移除結果：\n・Chrome／Chromium：已移除\n"
                "・Firefox 設定檔「work」：Firefox 正在使用這個設定檔，請關閉 Firefox 後再試一次\n"
                "・Firefox 設定檔「guarded」：已移除"));
    // The process still runs but the link is gone, so "work" can be opened now. It never received
    // the certificate and is reported as not having had it.
    QFile::remove(root + "/w.work/lock");
    answerer.clear();
    answerer.script({"移除"});
    // Removing what is no longer there still counts as success.
    QCOMPARE(f.flow.doRmvDepCert(f.cn), 0);
    QCOMPARE(answerer.bodies().value(1).section("\n\n", 0, 0),
             QString("瀏覽器憑證移除結果：\n・Chrome／Chromium：原本就沒有這張憑證\n"
                     "・Firefox 設定檔「work」：原本就沒有這張憑證\n"
                     "・Firefox 設定檔「guarded」：原本就沒有這張憑證"));
    // Ended and waited for here, so the QProcess is not destroyed with its process still running.
    running.kill();
    running.waitForFinished();
  }

  // A renewed file takes the old certificate's place where it was; the alert says where.
  void renewedFileTakesTheOldOnesPlaceAndTheAlertSaysWhere() {
    Fixture f;
    QVERIFY(f.ready());
    f.lib().setSysCfg("depCert.mode", "N");
    // Only Chrome gets the old certificate, so it is the only browser the replacement may name.
    f.lib().setSysCfg("depCert.selectedBrowser", "Chrome");
    AlertAnswerer answerer;
    f.flow.doDepCert(f.cn);
    QCOMPARE(answerer.bodies().value(1), QString("憑證已安裝到下列瀏覽器：\n・Chrome／Chromium"));
    QTest::qWait(1100);  // validity times are whole seconds: the renewal starts later
    // The gateway has to be prepared for this user's renewal before the client requests it.
    QCOMPARE(f.gateway.admin({"renewal-window", "--id", f.gateway.demoId()}), 0);
    std::optional<QString> err, cert;
    std::optional<CertInfo> record;
    QCOMPARE(f.lib().renewCert(f.cn, f.pfx, kPfxPassword, &cert, &record, &err), 0);
    // A file of its own beside the old one, so the flow is handed a path other than the one it
    // installed from.
    const QString renewed = f.home.file("Desktop/VARO/renewed.pfx");
    QCOMPARE(RSAUtility(testContext().services()).savePfxFile(*cert, renewed, kPfxPassword), 0);

    answerer.clear();
    f.flow.replaceRenewed(renewed, kPfxPassword);
    // This single alert is all: a replacement neither asks first nor announces itself.
    QCOMPARE(answerer.bodies(),
             QStringList{"下列瀏覽器中的舊憑證已換成新憑證：\n・Chrome／Chromium"});
    answerer.clear();
    f.flow.replaceRenewed(renewed, kPfxPassword);  // nothing earlier is left: nothing to say
    QVERIFY(answerer.alerts().isEmpty());
  }

  // Removal asks first (which certificate, which browsers), then says per browser what went
  // out; the browsers' databases agree with it.
  void removalAsksFirstThenSaysWhatWentWhere() {
    Fixture f;
    QVERIFY(f.ready());
    f.lib().setSysCfg("depCert.mode", "N");
    f.lib().setSysCfg("depCert.selectedBrowser", "Chrome");
    AlertAnswerer answerer;
    f.flow.doDepCert(f.cn);
    const QString nssdb = "sql:" + f.home.file(".pki/nssdb");
    // Shows that the certificate was there to begin with; without this the later check for its
    // absence would prove little.
    QVERIFY(certutilList(nssdb).contains(f.cn));
    QCOMPARE(f.browsers.waitForCalls(1).size(), 1);
    answerer.clear();

    QList<bool> changes;
    // Connected after the installation, so the list holds only what the removal reports.
    f.host.onBrowsersChanged = [&](bool installed) { changes << installed; };
    // Declining gives -1 and a second alert, and must leave both the database and the list of
    // changes untouched.
    answerer.script({"取消"});
    QCOMPARE(f.flow.doRmvDepCert(f.cn), -1);
    const CertInfo last = *f.lib().getLastActiveCertInfo(f.cn);
    const QString question = answerer.bodies().value(0);
    QVERIFY(question.startsWith("即將從瀏覽器移除下列憑證：\nCN：" + f.cn + "\n憑證序號：" +
                                last.value("hexSerial") + "\n簽發者："));
    // The question lists both installed browsers, although only Chrome was given the certificate.
    QVERIFY(question.endsWith("瀏覽器：\n・Google Chrome\n・Firefox\n\n確定要移除嗎？"));
    QCOMPARE(answerer.bodies().value(1), QString("使用者按下取消鍵，未移除瀏覽器中的憑證"));
    QVERIFY(certutilList(nssdb).contains(f.cn));  // declined: nothing went
    QVERIFY(changes.isEmpty());

    answerer.clear();
    answerer.script({"移除"});
    QCOMPARE(f.flow.doRmvDepCert(f.cn), 0);
    // Two parts: what happened in each database, and in which browsers the page with instructions
    // was opened. Firefox appears in both, although it had nothing to remove.
    QCOMPARE(answerer.bodies().value(1),
             QString("瀏覽器憑證移除結果：\n・Chrome／Chromium：已移除\n"
                     "・Firefox：原本就沒有這張憑證\n\n"  // no profile: nothing to remove
                     "移除說明頁面已在下列瀏覽器開啟：\n・Google Chrome\n・Firefox"));
    QVERIFY(!certutilList(nssdb).contains(f.cn));
    // Reported once for the whole removal, not once per browser.
    QCOMPARE(changes, QList<bool>{false});
    const QStringList calls = f.browsers.waitForCalls(3);
    // One call from the installation and two from the confirmed removal; the declined one opened
    // nothing.
    QCOMPARE(calls.size(), 3);  // the installation's, then the removal page in both
    QVERIFY(calls[1].startsWith("google-chrome.desktop\tfile:////"));
    QVERIFY(calls[2].startsWith("firefox.desktop\tfile:////"));
  }

 private:
  // A signed-in controller with an activated certificate saved to a file, two fake browsers
  // (Firefox the default https handler) and the flows over it.
  struct Fixture {
    // A constructor cannot end the test, so it stops at the first step that fails and leaves
    // signedIn false. Each test must check ready() before it uses the rest. signIn() and
    // issueAndSave() return a text that is empty on success.
    Fixture() {
      browsers.install("google-chrome.desktop", "Google Chrome");
      browsers.install("firefox.desktop", "Firefox");
      browsers.setDefault("firefox.desktop");
      // pfx already has its value here, since member initialisers run before this body.
      host.loadResult = {pfx, kPfxPassword};
      if (!showWindow(controller) || !demo.signIn().empty()) return;
      cn = demo.cn();
      lib().getSysCfg("env.userPfxFilePath");  // as the controller's sign-in does
      signedIn = demo.issueAndSave(pfx, kPfxPassword).empty();
    }
    // The kept connection would hold the gateway's worker while it stops.
    ~Fixture() { testContext().transport().reset(); }
    bool ready() const { return signedIn; }
    VAROLib &lib() { return testContext().gateway(); }

    // The order of these members counts. The home directory comes first because later paths lie in
    // it, and the gateway comes before the user who signs in to it. On the way out the flow, host
    // and controller go before the gateway and the home.
    TempHome home;
    FakeBrowsers browsers;
    DevGatewayProcess gateway;
    SignedInDemoUser demo{gateway, testContext().settings(), lib()};
    QStringList events;
    // Its own certificate flows are only recorded. What the tests run is the DeploymentFlow below,
    // which reaches this controller's real sheets and alerts through the host.
    RecordingDelegate controller{&events};
    ControllerHost host{controller};
    DeploymentFlow flow{host};
    QString cn;
    // Has to stand after home, which its initialiser calls.
    QString pfx = home.file("Desktop/VARO/mine.pfx");
    bool signedIn = false;
  };
};

// Supplies main() with a QApplication and runs the slots. The include after it is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(DepCertTest)
#include "depCertTest.moc"
