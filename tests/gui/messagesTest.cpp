// Messages, waiting alerts, sheets and generated identity numbers.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "GuiTestSupport.h"
#include "controller/IdentityNumber.h"
#include "support/LogCapture.h"
#include "ui/WaitingAlert.h"

// Drives the delegate's dialogs and checks what they show and hand back, together with the check
// digit of generated identity numbers. An alert blocks its caller in an event loop of its own, so
// the answering AlertAnswerer or single-shot timer has to be set up before the call that opens it.
// A sheet returns at once and reports through a handler when it is done. Where a delegate is
// needed, the test declares the event list first, since the delegate is given its address and must
// not outlive it.
class MessagesTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { resetGatewayClient(); }

  void checkDigit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("digit");
    // The letter counts as a two-digit number weighted 1 and 9, the eight digits are weighted 8
    // down to 1, and the check digit lifts the sum to a multiple of ten. A is 10 and gives 1, the
    // digits give 120, so 121 needs 9.
    QTest::newRow("A12345678") << "A12345678" << 9;
    // 1 for the A, 8 for the first digit and 1 for the last make 10, so the result has to wrap to
    // 0 and not come out as 10.
    QTest::newRow("sum a multiple of ten") << "A10000001" << 0;
    QTest::newRow("I is 34") << "I10000000" << 3;
    QTest::newRow("O is 35") << "O20000000" << 6;
    // Malformed input gives -1, which cannot be mistaken for a digit from 0 to 9.
    QTest::newRow("too short") << "A1234567" << -1;
    QTest::newRow("lower-case letter") << "a12345678" << -1;
    QTest::newRow("letter among digits") << "A1234567X" << -1;
  }
  void checkDigit() {
    QFETCH(QString, text);
    QFETCH(int, digit);
    QCOMPARE(IdentityNumber::checkDigit(text), digit);
  }

  void generatedNumbersAreValid() {
    static const QRegularExpression shape(QStringLiteral("^[A-Z][12][0-9]{7}[0-9]$"));
    for (int i = 0; i < 500; ++i) {
      const QString idno = AppDelegate::createIdno();
      QVERIFY2(shape.match(idno).hasMatch(), qPrintable(idno));
      // The first nine characters go back through the tested routine, and its answer has to match
      // the tenth.
      QCOMPARE(IdentityNumber::checkDigit(idno.left(9)), idno.at(9).digitValue());
    }
  }

  void generatedNumberFillsIdAndTheVisiblePasswordField() {
    QStringList events;
    RecordingDelegate delegate(&events);
    QVERIFY(showWindow(delegate));
    // The plain-text field has to be switched on first, because the last check wants it visible as
    // well as filled.
    child<QCheckBox>(delegate, "chkShowPwdPlainText")->click();
    child<QPushButton>(delegate, "btnCrtIdno")->click();
    QCOMPARE(child<QLineEdit>(delegate, "txtUserIdNo")->text().size(), 10);
    QCOMPARE(child<QLineEdit>(delegate, "txtLoginPwd")->text(),
             child<QLineEdit>(delegate, "txtUserIdNo")->text());
    QVERIFY(child<QLineEdit>(delegate, "txtLoginPwd")->isVisible());
  }

  void errorTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("errMsg2");
    // A QString column cannot hold "no message", so this flag tells an absent message from an
    // empty one.
    QTest::addColumn<bool>("hasErrMsg2");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("success shows nothing") << 0 << QString() << false << QStringList{};
    QTest::newRow("code from the table")
        << 54103 << QString() << false << QStringList{"無法取得功能狀態，請稍後再試。"};
    QTest::newRow("code without text")
        << 54999 << QString() << false << QStringList{"不明的錯誤(錯誤代碼 54999)"};
    QTest::newRow("gateway message wins")
        << 55015 << "憑證已存在" << true << QStringList{"憑證已存在"};
    // An empty gateway message counts as none: 55015 then shows its own text instead of a blank
    // alert.
    QTest::newRow("empty message falls back")
        << 55015 << "" << true << QStringList{"憑證申請失敗。"};
  }
  void errorTexts() {
    QFETCH(int, code);
    QFETCH(QString, errMsg2);
    QFETCH(bool, hasErrMsg2);
    QFETCH(QStringList, shown);
    QStringList events;
    RecordingDelegate delegate(&events);
    QVERIFY(showWindow(delegate));
    AlertAnswerer answerer;
    if (hasErrMsg2) {
      delegate.showErrMsg(code, std::optional<QString>(errMsg2));
    } else {
      delegate.showErrMsg(code);
    }
    QCOMPARE(answerer.bodies(), shown);
    for (const QString &alert : answerer.alerts())
      QVERIFY(alert.startsWith(QStringLiteral("提示訊息|")));
  }

  void confirmationReturnsTheButtonPressed() {
    QStringList events;
    RecordingDelegate delegate(&events);
    QVERIFY(showWindow(delegate));
    AlertAnswerer answerer;
    answerer.script({QStringLiteral("取消"), QStringLiteral("好")});
    QVERIFY(!delegate.doConfirm(QStringLiteral("確定?")));
    QVERIFY(delegate.doConfirm(QStringLiteral("確定?")));
    QCOMPARE(answerer.alerts().first(), QStringLiteral("確認資訊|確定?"));

    WaitingAlert alert(QStringLiteral("確認資訊"), QStringLiteral("三個按鈕"));
    // The order of adding fixes the return codes, counted from 1000: "好" 1000, "取消" 1001, "其他"
    // 1002.
    for (const char *title : {"好", "取消", "其他"})
      alert.addButtonWithTitle(QString::fromUtf8(title));
    answerer.script({QStringLiteral("取消")});
    QCOMPARE(alert.runModalSheetForWindow(delegate.window()), 1001);
    answerer.script({QStringLiteral("其他")});
    QCOMPARE(alert.runModalSheet(), 1002);
    answerer.script({QStringLiteral("好")});
    QCOMPARE(alert.runModalSheetForWindow(nullptr), 1000);
  }

  // Closing the alert's window presses its last button: a confirmation is not given.
  void closingTheAlertWindowCancels() {
    QStringList events;
    RecordingDelegate d(&events);
    QVERIFY(showWindow(d));
    const auto closeAlert = [] {
      QTRY_VERIFY(QApplication::activeModalWidget());
      QApplication::activeModalWidget()->close();
    };
    // Armed before doConfirm blocks; the timer fires inside the alert's event loop. It is good for
    // one alert, hence the second one below.
    QTimer::singleShot(50, &d, closeAlert);
    QVERIFY(!d.doConfirm(QStringLiteral("確定?")));
    QTimer::singleShot(50, &d, closeAlert);
    d.doAlert(QStringLiteral("已完成"));  // returns instead of waiting forever
  }

  // While the alert waits, the window beneath takes no input.
  void alertIsModalOnTheWindow() {
    QStringList events;
    RecordingDelegate delegate(&events);
    QVERIFY(showWindow(delegate));
    // Runs while doAlert is waiting. The click comes before the answerer exists, so the alert is
    // still up when the button beneath is tried; the answerer then lets doAlert return.
    QTimer::singleShot(100, &delegate, [&] {
      clickAsUser(child<QPushButton>(delegate, "btnCrtIdno"));
      // Owned by the delegate as well: the test may end before the deletion below is due.
      AlertAnswerer *answerer = new AlertAnswerer;
      answerer->setParent(&delegate);
      QTimer::singleShot(1000, answerer, &QObject::deleteLater);
    });
    delegate.doAlert(QStringLiteral("等待"));
    QCOMPARE(child<QLineEdit>(delegate, "txtUserIdNo")->text(), QString());
  }

  void sheetEndRoutineHandsOnTheCode_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("confirmed") << 1;
    QTest::newRow("cancelled") << 0;
    QTest::newRow("other") << 7;
  }
  void sheetEndRoutineHandsOnTheCode() {
    QFETCH(int, code);
    QStringList events;
    RecordingDelegate delegate(&events);
    QVERIFY(showWindow(delegate));
    LogCapture log(testContext().services().log());
    auto *sheet = new QDialog(delegate.window());
    QList<int> received;
    delegate.sheets().beginSheet(sheet, [&](int returnCode) { received << returnCode; });
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    sheet->done(code);
    // The handler runs within done(), so the code can be compared without spinning the event loop.
    QCOMPARE(received, QList<int>{code});
    QVERIFY(!sheet->isVisible());
    QVERIFY(log.contains(QStringLiteral("showWindow returnCode = %1").arg(code)));
    // A second showing of the same dialog gets its own handler only.
    delegate.sheets().beginSheet(sheet, [&](int returnCode) { received << -returnCode; });
    // The new handler negates its code, so 1 arrives as -1. A first handler still attached would
    // add a 1 of its own: for code 7 the list must be {7, -1}.
    sheet->done(1);
    QCOMPARE(received, (QList<int>{code, -1}));
  }
};

QTEST_MAIN(MessagesTest)
#include "messagesTest.moc"
