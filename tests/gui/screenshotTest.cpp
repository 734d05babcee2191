// Saves a picture of the dressed main window (signed out, and with the idle count-down) so
// that a person can check the Traditional Chinese texts; checks that text was drawn.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

#include "GuiTestSupport.h"
#include "gateway/VAROLib.h"
#include "support/DevGatewayProcess.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"
#include "ui/VAROMask.h"
#include "ui/WaitingAlert.h"

namespace {
// Pixels of the label that differ from its background: text was rendered.
int inkPixels(QWidget *label) {
  // grab() renders the label off the screen buffer, and its top left pixel stands for the
  // background. That corner must be free of glyphs and borders. A label filled with one colour
  // gives 0; a gradient would count as ink too.
  const QImage image = label->grab().toImage();
  const QRgb background = image.pixel(0, 0);
  int ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ink += image.pixel(x, y) != background ? 1 : 0;
  }
  return ink;
}

// A dressed window of the client against a development gateway of its own.
struct GatewayWindow {
  // Members are destroyed in reverse order: the delegate goes first, then the gateway process it
  // talks to, then the home folder.
  TempHome home;
  DevGatewayProcess gateway;
  std::unique_ptr<AppDelegate> d;
  // Returns false before a delegate is built if the gateway did not start. d is then still null,
  // so callers verify the result before they use *w.d.
  bool start() {
    if (!gateway.started()) return false;
    resetGatewayClient();
    // The client is reset and given the address of this gateway before the delegate exists, so the
    // delegate starts out with these settings.
    gateway.applySettings(testContext().settings());
    d = std::make_unique<AppDelegate>(testContext());
    d->initUI();
    return true;
  }
};

QString target(const char *fallback) {
  // The variable replaces the file name, not the folder, which is set at build time. The name
  // should contain ".png", because the tests make their other file names by replacing that part:
  // main-window.png becomes main-window-idle.png.
  const QString name = qEnvironmentVariable("VARO_SCREENSHOT_NAME", QString::fromLatin1(fallback));
  return QDir(QStringLiteral(VARO_SCREENSHOT_DIR)).filePath(name);
}
}  // namespace

// The first and last test use a RecordingDelegate and need no gateway; the two signed-in tests
// start a GatewayWindow of their own. The pictures carry different suffixes, so that one test does
// not overwrite the picture of another.
class ScreenshotTest : public QObject {
  Q_OBJECT
 private slots:
  void mainWindowShowsTraditionalChinese() {
    QStringList events;
    RecordingDelegate d(&events);
    d.initUI();
    d.setCurrentPfxFilePath(QStringLiteral("/home/user/Desktop/VARO/A123456789.pfx"));
    QVERIFY(showWindow(d));
    // QFontInfo tells which font was really matched, not which was asked for. Without a CJK font
    // on the machine the test stops here instead of saving a picture of empty boxes.
    QVERIFY(QFontInfo(child<QLabel>(d, "txtAppVersion")->font())
                .family()
                .contains(QStringLiteral("CJK")));
    QVERIFY(inkPixels(child<QLabel>(d, "txtAppVersion")) > 20);
    const QString path = target("main-window.png");
    QVERIFY(d.window()->grab().save(path));
    qInfo("screenshot: %s", qPrintable(path));

    // The idle prompt is put up directly with a fixed text, so the test need not wait for a real
    // count-down.
    d.showIdle(QStringLiteral("12秒後將自動登出並關閉應用程式"));
    QVERIFY(inkPixels(findMask(d)->lblPrompt()) > 20);
    QVERIFY(d.window()->grab().save(
        QString(path).replace(QStringLiteral(".png"), QStringLiteral("-idle.png"))));
  }

  // After sign-in and a whole application: both certificate tables filled.
  void signedInWindowWithItsTables() {
    GatewayWindow w;
    QVERIFY(w.start());
    TempHome &home = w.home;
    DevGatewayProcess &gateway = w.gateway;
    AppDelegate &d = *w.d;
    d.window()->resize(1100, 760);
    QVERIFY(showWindow(d));
    AlertAnswerer alerts;
    SheetDriver sheets(d.window());
    LogCapture clientLog(testContext().services().log());
    // The first answer closes the notice that sign-in is done, the second declines the offer to
    // apply for a certificate. The application is started further down, once its sheets have been
    // scripted.
    alerts.script({"好", "取消"});
    child<QLineEdit>(d, "txtUserIdNo")->setText(gateway.demoId());
    child<QLineEdit>(d, "txtSecureLoginPwd")->setText(gateway.demoPassword());
    clickAsUser(child<QPushButton>(d, "btnLogin"));
    QVERIFY(d.isUserLogin());
    alerts.script({});
    // The expected sheets are registered before doApplyCert, since the first of them can open as
    // soon as the application starts.
    expectWholeApplication(sheets, gateway, home.file(QStringLiteral("Desktop/VARO/mine.pfx")));
    d.doApplyCert(*testContext().gateway().getCn());
    // Both conditions are needed: the driver has answered its whole script, and no sheet is still
    // open. The wait ends after a minute at the latest.
    const bool ended = QTest::qWaitFor([&] { return sheets.done() && !d.currentSheet(); }, 60000);
    // The trace has to be printed before QVERIFY2, which leaves the function when it fails.
    if (!ended) {
      for (const QString &line : flowTrace(sheets, alerts, gateway, clientLog))
        qInfo("%s", qPrintable(line));
    }
    QVERIFY2(ended,
             "the application did not end with its sheets answered; the lines above tell how far "
             "it went");
    // The tables get their models some time after the last sheet has closed, so this polls instead
    // of checking once.
    QTRY_VERIFY(child<QTableView>(d, "tvSvrCertInfo")->model() &&
                child<QTableView>(d, "tvClntCertInfo")->model());
    // Lets the event loop lay out and paint the filled tables before they are measured and
    // photographed.
    QTest::qWait(200);
    for (QTableView *table :
         {child<QTableView>(d, "tvSvrCertInfo"), child<QTableView>(d, "tvClntCertInfo")}) {
      // No value is cut: the title column is as wide as its widest title.
      QVERIFY(table->columnWidth(0) >= table->horizontalHeader()->sectionSizeHint(0));
    }
    const QString path =
        target("main-window.png").replace(QStringLiteral(".png"), QStringLiteral("-signed-in.png"));
    QVERIFY(d.window()->grab().save(path));
    qInfo("screenshot: %s", qPrintable(path));
  }

  // Signed in with "顯示密碼" ticked, by keyboard: the password is nowhere readable.
  void signInWithThePasswordShownLeavesItHidden() {
    GatewayWindow w;
    QVERIFY(w.start());
    DevGatewayProcess &gateway = w.gateway;
    AppDelegate &d = *w.d;
    QVERIFY(showWindow(d));
    AlertAnswerer alerts;
    alerts.script({"好", "取消"});
    child<QLineEdit>(d, "txtUserIdNo")->setText(gateway.demoId());
    child<QCheckBox>(d, "chkShowPwdPlainText")->click();
    QLineEdit *plain = child<QLineEdit>(d, "txtLoginPwd");
    QVERIFY(plain->isVisible());
    // Real key events go to the visible field, unlike the setText used in the test above.
    QTest::keyClicks(plain, gateway.demoPassword());
    QPushButton *signIn = child<QPushButton>(d, "btnLogin");
    signIn->setFocus();
    QTest::keyClick(signIn, Qt::Key_Return);  // Enter on the focused button signs in
    QTRY_VERIFY(d.isUserLogin());
    QTest::qWait(200);
    // Sign-in has to empty the plain field as well as hide it. The password lives on in the masked
    // field, which the next lines check.
    QVERIFY(plain->text().isEmpty() && !plain->isVisible());
    QLineEdit *hidden = child<QLineEdit>(d, "txtSecureLoginPwd");
    QCOMPARE(hidden->text(), gateway.demoPassword());
    QVERIFY(hidden->isVisible() && hidden->echoMode() == QLineEdit::Password);
    QCheckBox *box = child<QCheckBox>(d, "chkShowPwdPlainText");
    QVERIFY(!box->isVisible() && !box->isEnabled());
    // Looks through all line edits of the window, not just the two password fields, so a copy of
    // the password in some other readable field is found too. The object name in the message tells
    // which one.
    for (QLineEdit *field : d.window()->findChildren<QLineEdit *>()) {
      if (field->isVisible() && field->echoMode() == QLineEdit::Normal)
        QVERIFY2(!field->text().contains(gateway.demoPassword()), qPrintable(field->objectName()));
    }
    const QString path =
        target("main-window.png")
            .replace(QStringLiteral(".png"), QStringLiteral("-password-hidden.png"));
    QVERIFY(d.window()->grab().save(path));
    qInfo("screenshot: %s", qPrintable(path));
  }

  void alertFitsItsText() {
    QStringList events;
    RecordingDelegate d(&events);
    QVERIFY(showWindow(d));
    const QString path =
        target("main-window.png").replace(QStringLiteral(".png"), QStringLiteral("-alert.png"));
    // A default QSize is invalid. If the timer finds no message box, the size stays that way and
    // the check after doAlert fails.
    QSize size;
    // Armed before doAlert, because that call does not return until the box is closed. The lambda
    // runs inside the box's event loop, while the locals it refers to are still alive.
    QTimer::singleShot(300, this, [&] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!box) return;
      size = box->size();
      box->grab().save(path);
      // Ends the box's event loop, so that doAlert returns; size and picture must be taken before
      // this.
      box->buttons().first()->click();
    });
    d.doAlert(
        QStringLiteral("版本檢核失敗，請檢查您的網路連線狀態\n並在稍後再重新嘗試使用這個軟體"));
    QVERIFY(size.isValid());
    QVERIFY2(size.width() >= 360, qPrintable(QString::number(size.width())));
    qInfo("screenshot: %s", qPrintable(path));
  }
};

QTEST_MAIN(ScreenshotTest)
#include "screenshotTest.moc"
