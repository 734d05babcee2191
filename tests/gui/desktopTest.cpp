// The desktop client as a desktop application: closing signs out, a lost session is
// noticed, Enter signs in, waits show the overlay and drop input, activity on any window
// counts, one instance per user, readable tables, remembered values.
#include <signal.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>

#include "GuiTestSupport.h"
#include "controller/AlertPresenter.h"
#include "controller/CertTableView.h"
#include "controller/CertificateViews.h"
#include "controller/IdleCountdownView.h"
#include "controller/OffThreadRunner.h"
#include "controller/PfxFileSheets.h"
#include "controller/QtTranslations.h"
#include "controller/RememberedValues.h"
#include "controller/SessionEnding.h"
#include "controller/SingleInstance.h"
#include "controller/VARODGDataSource.h"
#include "controller/X11ActivityFilter.h"
#include "support/DevGatewayProcess.h"
#include "ui/VAROMask.h"

namespace {
// Tests compare this with the whole recorded alert text, so the doubled question mark has to match
// too.
const QString kConfirmSignOut = QStringLiteral("您確定要執行登出並關閉應用程式??");
const QString kSessionLost = QStringLiteral("您的登入連線已失效（可能已逾時），請重新登入。");

// The gateway and its log serve all the tests, so a count means something only as a difference:
// read it before the action, then compare with that value plus one.
int occurrences(const QByteArray &log, const char *operation) {
  return int(log.count(operation));
}

// A gateway that stops answering for a while: its process is paused.
class Stall {
 public:
  // SIGSTOP cannot be caught or ignored. The paused process keeps its sockets open, so a request
  // waits for an answer instead of failing at once.
  explicit Stall(const DevGatewayProcess &gateway) : pid_(pid_t(gateway.pid())) {
    ::kill(pid_, SIGSTOP);
  }
  // A failing QVERIFY returns from the middle of a test; the destructor still wakes the gateway,
  // which would otherwise stay frozen for the tests after it.
  ~Stall() { resume(); }
  void resume() {
    // Clearing the pid makes a second call harmless, such as the destructor after an explicit
    // resume. The guard matters because kill with pid 0 would signal the whole process group.
    if (pid_ > 0) ::kill(pid_, SIGCONT);
    pid_ = 0;
  }

 private:
  pid_t pid_;
};

// What the window looked like while a wait was running, and input sent at it meanwhile.
struct DuringWait {
  // Both start as false, so a probe that never ran fails the checks instead of passing them.
  bool overlayShown = false;
  bool waiting = false;
};
}  // namespace

// Tests against one shared gateway process. Most build their own Client, sign in through the real
// widgets, and then judge the outcome from three sides: the window's state, the alerts the
// answerer recorded, and how often an operation appears in the gateway's log. The context from
// testContext() outlives each test, so init() resets its gateway client and applies the settings
// again before every test and data row.
class DesktopTest : public QObject {
  Q_OBJECT
  std::unique_ptr<DevGatewayProcess> gateway_;
  // Stands in for the user's configuration directory, so remembered values are neither read from
  // nor written to the real one.
  QTemporaryDir config_;

  // One running client: its delegate, the answerer that replies to its alerts, and a count of how
  // often it asked to end the program.
  struct Client {
    AppDelegate delegate{testContext()};
    AlertAnswerer answerer;
    int terminations = 0;
  };
  std::unique_ptr<Client> client() {
    auto c = std::make_unique<Client>();
    // Replaces the real ending of the program with a count, so the test process survives it. The
    // lambda keeps a raw pointer, which stays valid when the unique_ptr is returned because the
    // Client itself does not move.
    c->delegate.session().setTerminator([p = c.get()] { ++p->terminations; });
    showWindow(c->delegate);
    return c;
  }
  // Signs in with Enter in the password field; the offer of an application is declined.
  void signIn(Client &c, const QString &pwd) {
    // The replies in order: "好" for the first alert, "取消" for the offer that may follow. The
    // QTRY_VERIFY below returns only from this helper when it fails, so callers check
    // isUserLogin() themselves.
    c.answerer.script({"好", "取消"});
    child<QLineEdit>(c.delegate, "txtUserIdNo")->setText(gateway_->demoId());
    child<QLineEdit>(c.delegate, "txtSecureLoginPwd")->setText(pwd);
    child<QLineEdit>(c.delegate, "txtSecureLoginPwd")->setFocus();
    keyAsUser(c.delegate.window(), Qt::Key_Return);
    // The answered alerts close on their own time; input sent before that would hit them.
    QTRY_VERIFY(!QApplication::activeModalWidget());
  }

 private slots:
  void initTestCase() {
    // QSettings takes its user scope from this variable on Linux, so it is set before the tests
    // run. Programs started from the tests inherit it as well.
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    gateway_ = std::make_unique<DevGatewayProcess>();
    // A failure here makes QtTest skip all the tests, so none of them runs without a gateway.
    QVERIFY(gateway_->started());
  }
  // A kept connection would hold the gateway's worker while it stops.
  void cleanupTestCase() { resetGatewayClient(); }
  void init() {
    resetGatewayClient();
    gateway_->applySettings(testContext().settings());
  }

  void enterSignsInAndARefusalKeepsTheFocus() {
    auto c = client();
    signIn(*c, QStringLiteral("wrong-password"));
    QVERIFY(!c->delegate.isUserLogin());
    // The refusal is the only alert; the application offer, which "取消" was scripted for, does not
    // appear.
    QCOMPARE(c->answerer.alerts().size(), 1);
    // QCOMPARE needs the same type on both sides, hence the cast to QWidget.
    QCOMPARE(c->delegate.window()->focusWidget(),
             static_cast<QWidget *>(child<QLineEdit>(c->delegate, "txtSecureLoginPwd")));
    signIn(*c, gateway_->demoPassword());
    QVERIFY(c->delegate.isUserLogin());
    QCOMPARE(child<QPushButton>(c->delegate, "btnLogin")->text(), QStringLiteral("登出"));
    // Remembered for the next run: the identity number, never the password.
    QCOMPARE(RememberedValues::lastIdno(), std::optional<QString>(gateway_->demoId()));
    // This object only supplies the path of the settings file. The file is then searched as raw
    // bytes, so the password would be found under any key.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "varo", "varo");
    QFile file(settings.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(gateway_->demoPassword().toUtf8()));
  }

  void closingWhileSignedInAsksAndSignsOut() {
    auto c = client();
    signIn(*c, gateway_->demoPassword());
    QVERIFY(c->delegate.isUserLogin());
    const int logouts = occurrences(gateway_->serverLog(), "doLogout");
    // Drops the alerts recorded during sign-in, so that the list compared below holds the closing
    // question alone.
    c->answerer.clear();
    c->answerer.script({"取消"});
    // close() returns false because the window refuses the close event. The answer "取消" must leave
    // the user signed in, the window visible and the terminator uncalled.
    QVERIFY(!c->delegate.window()->close());
    QTRY_COMPARE(c->answerer.alerts(), QStringList{"確認資訊|" + kConfirmSignOut});
    QVERIFY(c->delegate.isUserLogin());
    QVERIFY(c->delegate.window()->isVisible());
    QCOMPARE(c->terminations, 0);

    c->answerer.script({"好"});
    // The close is refused even when the answer is "好": the program ends through the terminator,
    // after the sign-out, and not by the window closing.
    QVERIFY(!c->delegate.window()->close());
    QTRY_COMPARE(c->terminations, 1);
    QVERIFY(!c->delegate.isUserLogin());
    // Exactly one more than before both attempts, so the cancelled close sent no sign-out and the
    // confirmed one sent a single one.
    QCOMPARE(occurrences(gateway_->serverLog(), "doLogout"), logouts + 1);
  }

  void signalSignsOutWithoutAsking() {
    auto c = client();
    signIn(*c, gateway_->demoPassword());
    const int logouts = occurrences(gateway_->serverLog(), "doLogout");
    c->answerer.clear();
    // Must exist and be connected before the signal is raised; the default action of SIGTERM would
    // end the test process.
    SessionEnding ending;
    connect(&ending, &SessionEnding::endRequested, &c->delegate, &AppDelegate::endSession);
    ::raise(SIGTERM);
    // The wait runs the event loop, which lets the request reach endSession and the sign-out
    // finish.
    QTRY_COMPARE(c->terminations, 1);
    QCOMPARE(c->answerer.alerts(), QStringList{});
    QCOMPARE(occurrences(gateway_->serverLog(), "doLogout"), logouts + 1);
  }

  void lostSessionReturnsToTheSignInForm_data() {
    // The loss can be noticed in two ways, by the periodic keep-alive or by something the user
    // starts. Both must end in the same state.
    QTest::addColumn<bool>("byQuery");
    QTest::newRow("keep-alive") << false;
    QTest::newRow("query") << true;
  }
  void lostSessionReturnsToTheSignInForm() {
    QFETCH(bool, byQuery);
    auto c = client();
    AppDelegate &d = c->delegate;
    signIn(*c, gateway_->demoPassword());
    QVERIFY(d.isUserLogin());
    // Fills in a file path, a held password and both tables, so that finding them empty later
    // proves they were cleared and not merely never set.
    d.setCurrentPfxFilePath(QStringLiteral("/home/user/Desktop/VARO/kept.pfx"));
    testContext().gateway().setCurrentPfxFilePwd(QStringLiteral("held"));
    const CertInfo shown{{"certUserId", gateway_->demoId()}, {"cn", "X-00"}, {"serial", "1A2B"}};
    d.views().renderSvrCertInfo(shown);
    d.views().renderClntCertInfo(shown);
    auto *server = child<QTableView>(d, "tvSvrCertInfo");
    auto *client = child<QTableView>(d, "tvClntCertInfo");
    QVERIFY(server->model()->rowCount() > 0 && client->model()->rowCount() > 0);
    c->answerer.clear();
    // The gateway ends the user's sessions: the next request gets 1003.
    QCOMPARE(gateway_->admin({"end-sessions", "--id", gateway_->demoId()}), 0);
    if (byQuery) {
      // A disabled button ignores clicks, so it is enabled by hand and the test does not depend on
      // what the sign-in left enabled.
      child<QPushButton>(d, "btnQrySvrCertInfo")->setEnabled(true);
      clickAsUser(child<QPushButton>(d, "btnQrySvrCertInfo"));
    } else {
      d.doIAmAlive();
    }
    QTRY_VERIFY(c->answerer.bodies().contains(kSessionLost));
    QVERIFY(!d.isUserLogin());
    // Losing the session leads back to the form; unlike closing the window, it must not end the
    // program.
    QCOMPARE(c->terminations, 0);
    QCOMPARE(child<QPushButton>(d, "btnLogin")->text(), QStringLiteral("登入"));
    QVERIFY(child<QLineEdit>(d, "txtUserIdNo")->isEnabled());
    QVERIFY(child<QLineEdit>(d, "txtSecureLoginPwd")->isEnabled() &&
            child<QLineEdit>(d, "txtSecureLoginPwd")->isVisible());
    QVERIFY(child<QLineEdit>(d, "txtSecureLoginPwd")->text().isEmpty());
    QVERIFY(!child<QPushButton>(d, "btnQrySvrCertInfo")->isEnabled());
    // Nothing of the user is left for the next one: tables, file line, what the client held.
    QCOMPARE(server->model()->rowCount(), 0);
    QCOMPARE(client->model()->rowCount(), 0);
    QVERIFY(child<QLabel>(d, "lblPfxFilePath")->text().isEmpty());
    VAROLib &lib = testContext().gateway();
    QVERIFY(!lib.getCurrentPfxFilePath() && !lib.getCurrentPfxFilePwd() && !lib.getCn() &&
            !lib.getUserIdno() && !lib.getSvrCfg());
    // Focus is waited for, since the alert may still be closing when the checks above have passed.
    QTRY_COMPARE(d.window()->focusWidget(),
                 static_cast<QWidget *>(child<QLineEdit>(d, "txtSecureLoginPwd")));
    // And signing in again works.
    c->answerer.clear();
    signIn(*c, gateway_->demoPassword());
    QVERIFY(d.isUserLogin());
  }

  void waitsShowTheOverlayAndDropInput() {
    auto c = client();
    AppDelegate &d = c->delegate;
    DuringWait seen;
    // Runs from a timer while the wait is in progress. It records the overlay and the runner
    // first, then sends three clicks and an Enter, none of which may have an effect.
    auto probe = [&](QPushButton *button) {
      seen.overlayShown = findMask(d) && findMask(d)->isVisible();
      seen.waiting = d.runner().running();
      for (int i = 0; i < 3; ++i) clickAsUser(button);
      keyAsUser(d.window(), Qt::Key_Return);
    };
    // Sign-in against a gateway that stalls.
    int logins = occurrences(gateway_->serverLog(), "doLogin");
    {
      Stall stall(*gateway_);
      // Armed before signIn(), which does not come back until the gateway has answered. After 300
      // ms the probe runs and then wakes the gateway; without that the sign-in would keep waiting.
      QTimer::singleShot(300, &d, [&] {
        probe(child<QPushButton>(d, "btnLogin"));
        stall.resume();
      });
      signIn(*c, gateway_->demoPassword());
    }
    QVERIFY(d.isUserLogin());
    QVERIFY(seen.overlayShown);
    QVERIFY(seen.waiting);
    // Five inputs were sent in all, the Enter that signed in and four from the probe, yet the log
    // shows one more doLogin.
    QCOMPARE(occurrences(gateway_->serverLog(), "doLogin"), logins + 1);
    QVERIFY(!findMask(d)->isVisible());

    // A query the same way: clicks made while it waits are not replayed.
    seen = {};
    child<QPushButton>(d, "btnQrySvrCertInfo")->setEnabled(true);
    const int queries = occurrences(gateway_->serverLog(), "qryCert");
    {
      Stall stall(*gateway_);
      QTimer::singleShot(300, &d, [&] {  // goes with the window should the query not wait
        probe(child<QPushButton>(d, "btnQrySvrCertInfo"));
        stall.resume();
      });
      clickAsUser(child<QPushButton>(d, "btnQrySvrCertInfo"));
    }
    QVERIFY(seen.overlayShown);
    QVERIFY(seen.waiting);
    // The resumed gateway may log the query late; then a moment for any replayed click.
    QTRY_COMPARE(occurrences(gateway_->serverLog(), "qryCert"), queries + 1);
    // A replayed click would need the event loop to run, so the count is checked again after a
    // pause and must still be one higher.
    QTest::qWait(300);
    QCOMPARE(occurrences(gateway_->serverLog(), "qryCert"), queries + 1);
    QVERIFY(d.isUserLogin());

    // The keep-alive runs unseen, unless the gateway keeps it waiting.
    bool shownAtOnce = true, shownLater = false;
    {
      Stall stall(*gateway_);
      // With the gateway stalled, the overlay must be hidden at 150 ms and visible at 1000 ms. The
      // flags start with the opposite of what is expected, so a timer that never fired fails the
      // test.
      QTimer::singleShot(150, &d, [&] { shownAtOnce = findMask(d)->isVisible(); });
      QTimer::singleShot(1000, &d, [&] {
        shownLater = findMask(d)->isVisible();
        stall.resume();
      });
      d.doIAmAlive();
    }
    QVERIFY(!shownAtOnce);
    QVERIFY(shownLater);
    QVERIFY(!findMask(d)->isVisible());
  }

  void activityOnAnotherWindowCountsAndTheCountDownShowsThere() {
    QStringList events;
    RecordingDelegate d(&events);
    ManualClock clock;
    // With a clock set by hand, idle time passes without waiting, and each input can be recognised
    // by the time it leaves behind.
    d.session().setTimeSource(clock.source());
    QVERIFY(showWindow(d));
    // Installed before any input is sent; the clicks and keys below go to the sheet and not to the
    // main window.
    d.registerEventMonitor();
    d.pfxFileSheets().showChgPfxPwdWindow([](int) {});
    QDialog *sheet = d.currentSheet();
    QVERIFY(sheet);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    clock.set(10);
    clickAsUser(sheet);
    QCOMPARE(d.session().lastActivityTime(), std::optional(clock.at(10)));
    clock.set(20);
    keyAsUser(sheet, Qt::Key_A);
    QCOMPARE(d.session().lastActivityTime(), std::optional(clock.at(20)));

    // 580 after the key press at 20, so the clock stands at 600. That is idle enough for the
    // count-down, which must appear on the sheet because the sheet is in front of the main window.
    clock.set(20 + 580);
    d.checkIdle();
    QCOMPARE(d.alerts().idleCountdownView().shownOn(), static_cast<QWidget *>(sheet));
    // Activity on the sheet also takes the count-down away again.
    clickAsUser(sheet);
    QCOMPARE(d.alerts().idleCountdownView().shownOn(), nullptr);
    sheet->reject();
  }

  void secondInstanceHandsOverToTheFirst() {
    QTemporaryDir dir;
    // A name inside a temporary directory keeps the test apart from a client the user may be
    // running.
    const QString name = dir.filePath(QStringLiteral("instance"));
    SingleInstance first(name);
    // Asking comes before listening: with nobody there the hand-over fails, and only then does
    // this instance take the role of the first.
    QVERIFY(!first.handToRunning());
    QVERIFY(first.listen());
    int activations = 0;
    connect(&first, &SingleInstance::activationRequested, this, [&] { ++activations; });
    SingleInstance second(name);
    QVERIFY(second.handToRunning());
    // The activation arrives through the event loop of the first instance, so it is waited for.
    QTRY_COMPARE(activations, 1);
  }

  void secondProgramEndsAndTheFirstStays() {
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both processes share this private directory, so they meet each other and no other running
    // client.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VARO_GATEWAY_URL"), gateway_->url());
    env.insert(QStringLiteral("VARO_GATEWAY_KEY"), gateway_->keyFile());
    env.insert(QStringLiteral("VARO_CA_FILE"), gateway_->caFile());
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(VARO_BINARY), {});
    QVERIFY(first.waitForStarted());
    // The second program may start only once this file exists. Started earlier, it could find
    // nobody to hand over to and stay running as the first.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath(QStringLiteral("varo.instance"))),
                             20000);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(VARO_BINARY), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    // Ended from outside before signing in: it simply ends.
    first.terminate();
    QVERIFY(first.waitForFinished(10000));
    // QProcess reports a process killed by a signal as CrashExit, so a normal exit with code 0
    // shows that the program handled the SIGTERM itself.
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
  }

  // What the X server delivers for clicks on a window that a sheet blocks.
  void x11ActivityEvents_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("extension");
    QTest::addColumn<int>("xiType");
    QTest::addColumn<int>("detail");
    QTest::addColumn<bool>("counts");
    // The X server assigns an extension's number at run time, so isActivity() takes it as a
    // parameter. The rows use 131 as that number, and the last row uses 140 to show that the same
    // event from another extension does not count.
    constexpr int xi = 131;
    QTest::newRow("core key press") << int(XCB_KEY_PRESS) << 0 << 0 << 38 << true;
    // The high bit of the type marks an event that another client sent with SendEvent; it has to
    // be masked off before the type is compared.
    QTest::newRow("core key press, sent") << (XCB_KEY_PRESS | 0x80) << 0 << 0 << 38 << true;
    QTest::newRow("core key release") << int(XCB_KEY_RELEASE) << 0 << 0 << 38 << false;
    QTest::newRow("core left press") << int(XCB_BUTTON_PRESS) << 0 << 0 << 1 << true;
    QTest::newRow("core right press") << int(XCB_BUTTON_PRESS) << 0 << 0 << 3 << false;
    QTest::newRow("core motion") << int(XCB_MOTION_NOTIFY) << 0 << 0 << 0 << false;
    QTest::newRow("XI2 left press") << int(XCB_GE_GENERIC) << xi << 4 << 1 << true;
    // A wheel step arrives as a press of button 4, so a button press alone is not enough: the
    // detail decides.
    QTest::newRow("XI2 wheel") << int(XCB_GE_GENERIC) << xi << 4 << 4 << false;
    QTest::newRow("XI2 key press") << int(XCB_GE_GENERIC) << xi << 2 << 38 << true;
    QTest::newRow("XI2 release") << int(XCB_GE_GENERIC) << xi << 5 << 1 << false;
    QTest::newRow("other extension") << int(XCB_GE_GENERIC) << 140 << 4 << 1 << false;
  }
  void x11ActivityEvents() {
    QFETCH(int, type);
    QFETCH(int, extension);
    QFETCH(int, xiType);
    QFETCH(int, detail);
    QFETCH(bool, counts);
    // X events are 32 bytes long; the alignment allows the buffer to be read as an event
    // structure.
    alignas(8) unsigned char event[32] = {};
    event[0] = uint8_t(type);
    if (type == XCB_GE_GENERIC) {
      event[1] = uint8_t(extension);
      const uint16_t eventType = uint16_t(xiType);
      // In a generic event, byte 1 holds the extension, bytes 8 and 9 its own event type, and the
      // four bytes from 16 the detail, which is the button or key. A core event has its detail in
      // byte 1.
      std::memcpy(event + 8, &eventType, sizeof eventType);
      const uint32_t xiDetail = uint32_t(detail);
      std::memcpy(event + 16, &xiDetail, sizeof xiDetail);
    } else {
      event[1] = uint8_t(detail);
    }
    QCOMPARE(X11ActivityFilter::isActivity(event, 131), counts);
  }

  void qtOwnTextsInTraditionalChinese() {
    QVERIFY(QtTranslations::install(testContext().services().log(), qApp));
    // The text differs from its English source only if a translation was really loaded.
    QVERIFY(QCoreApplication::translate("QFileDialog", "Look in:") != QStringLiteral("Look in:"));
  }

  void certificateTablesAreReadable() {
    QStringList events;
    RecordingDelegate d(&events);
    QVERIFY(showWindow(d));
    // Without a space in it, this value can only wrap in the middle, which makes it the hard case
    // for the row height.
    const QString serial = QStringLiteral("7A3F0C11D2E4B5968877665544332211");
    d.views().renderSvrCertInfo(
        {{"cn", "A123456789-00"},
         {"serial", serial},
         {"notBefore", "20250101000000"},
         {"notAfter", "20260101000000"},
         {"issuer", "C=TW, O=VARO Development, CN=Issuing CA"},
         {"subject", "C=TW, O=VARO Development, OU=Personal, CN=A123456789-00"}});
    QTableView *table = child<QTableView>(d, "tvSvrCertInfo");
    QCOMPARE(table->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("項目"));
    QCOMPARE(table->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("內容"));
    // Every value fits its cell: wrapped in the rows' height, nothing elided.
    for (int row = 0; row < table->model()->rowCount(); ++row) {
      const QModelIndex value = table->model()->index(row, 1);
      const QString text = value.data().toString();
      // Measures the height the text needs when wrapped at the column width less 8 pixels. The
      // rectangle is 10000 high so that its own height does not limit the result.
      const QRect needed = table->fontMetrics().boundingRect(
          QRect(0, 0, table->columnWidth(1) - 8, 10000), Qt::TextWrapAnywhere, text);
      QVERIFY2(table->rowHeight(row) >= needed.height(), qPrintable(text));
      QVERIFY(table->columnWidth(0) >= table->fontMetrics().horizontalAdvance(
                                           table->model()->index(row, 0).data().toString()));
    }
    table->selectAll();
    // The selected text must contain the serial in one piece, however the cell wraps it.
    QVERIFY(CertTableView::selectedText(table).contains(serial));
    QCOMPARE(table->selectionMode(), QAbstractItemView::ExtendedSelection);
  }

  // The gateway only knows the activation; after a removal from the browsers the server view
  // says so, until the next installation.
  void installationRowFollowsTheBrowsers() {
    QStringList events;
    RecordingDelegate d(&events);
    QVERIFY(showWindow(d));
    d.views().renderSvrCertInfo({{"cn", "A123456789-00"}, {"actFlg", "Y"}});
    QTableView *table = child<QTableView>(d, "tvSvrCertInfo");
    // Reads the last row as "label|value", so it relies on the installation row staying at the end
    // of the table.
    const auto installation = [table] {
      const int last = table->model()->rowCount() - 1;
      return table->model()->index(last, 0).data().toString() + "|" +
             table->model()->index(last, 1).data().toString();
    };
    QCOMPARE(installation(), QString("憑證安裝|已完成安裝"));
    d.views().browsersChanged(false);
    QCOMPARE(installation(), QString("憑證安裝|已從瀏覽器移除"));
    // The gateway still reports the certificate as activated here, so the view has to remember the
    // removal across a new rendering.
    d.views().renderSvrCertInfo({{"cn", "A123456789-00"}, {"actFlg", "Y"}});  // a new query
    QCOMPARE(installation(), QString("憑證安裝|已從瀏覽器移除"));
    // The row changes back without another query, because the view updates the table it already
    // shows.
    d.views().browsersChanged(true);
    QCOMPARE(installation(), QString("憑證安裝|已完成安裝"));
  }
};

// Creates the QApplication that the widgets need and runs the private slots in the order they are
// declared.
QTEST_MAIN(DesktopTest)
#include "desktopTest.moc"
