// The idle clock after sign-in, driven by a clock the test moves.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "GuiTestSupport.h"
#include "support/DevGatewayProcess.h"
#include "ui/VAROMask.h"

class IdleTest : public QObject {
  Q_OBJECT
  std::unique_ptr<DevGatewayProcess> gateway_;

  struct SignedIn {
    QStringList events;
    RecordingDelegate delegate{&events};
    ManualClock clock;
    bool terminated = false;
  };

  // Signs in at second 0 of the manual clock, with a click at second 0.
  std::unique_ptr<SignedIn> signIn() {
    auto s = std::make_unique<SignedIn>();
    s->delegate.session().setTimeSource(s->clock.source());
    s->delegate.session().setTerminator([p = s.get()] { p->terminated = true; });
    if (!showWindow(s->delegate)) return nullptr;
    AlertAnswerer answerer;
    answerer.script({"好", "取消"});
    child<QLineEdit>(s->delegate, "txtUserIdNo")->setText(gateway_->demoId());
    child<QLineEdit>(s->delegate, "txtSecureLoginPwd")->setText(gateway_->demoPassword());
    clickAsUser(child<QPushButton>(s->delegate, "btnLogin"));
    if (!s->delegate.isUserLogin()) return nullptr;
    clickAsUser(child<QLabel>(s->delegate, "headerView"));  // the last activity: second 0
    return s;
  }

  static QString countDown(const AppDelegate &d) {
    const VAROMask *mask = findMask(d);
    if (!mask || !mask->isVisible()) return QString();
    return mask->idleMode() ? mask->lblPrompt()->text() : QStringLiteral("busy");
  }

 private slots:
  void initTestCase() {
    gateway_ = std::make_unique<DevGatewayProcess>();
    QVERIFY(gateway_->started());
  }
  void init() {
    resetGatewayClient();
    gateway_->applySettings();
  }

  void countDownThenSignOut() {
    auto s = signIn();
    QVERIFY(s);
    AppDelegate &d = s->delegate;
    QVERIFY(*d.session().lastActivityTime() == s->clock.at(0));

    s->clock.set(569.9);
    d.checkIdle();
    QCOMPARE(countDown(d), QString());
    s->clock.set(570.5);
    d.checkIdle();
    QCOMPARE(countDown(d), QStringLiteral("30秒後將自動登出並關閉應用程式"));
    // Moving the mouse is no activity.
    QTest::mouseMove(d.window()->windowHandle(), QPoint(30, 30));
    QTest::mouseMove(d.window()->windowHandle(), QPoint(300, 200));
    s->clock.set(599.2);
    d.checkIdle();
    QCOMPARE(countDown(d), QStringLiteral("1秒後將自動登出並關閉應用程式"));
    QVERIFY(!s->terminated);
    s->clock.set(600.4);
    d.checkIdle();
    QVERIFY(s->terminated);
    QVERIFY(!d.isUserLogin());
    QVERIFY(gateway_->serverLog().contains("doLogout"));
  }

  void exactBoundaries() {
    auto s = signIn();
    QVERIFY(s);
    s->clock.set(570.0);
    s->delegate.checkIdle();
    QCOMPARE(countDown(s->delegate), QString());
    s->clock.set(600.0);
    s->delegate.checkIdle();
    QCOMPARE(countDown(s->delegate), QStringLiteral("1秒後將自動登出並關閉應用程式"));
    QVERIFY(!s->terminated);
  }

  void keyPressTakesTheCountDownDown() {
    auto s = signIn();
    QVERIFY(s);
    AppDelegate &d = s->delegate;
    s->clock.set(585.0);
    d.checkIdle();
    QCOMPARE(countDown(d), QStringLiteral("16秒後將自動登出並關閉應用程式"));
    keyAsUser(d.window(), Qt::Key_Space);
    QCOMPARE(countDown(d), QString());
    QVERIFY(*d.session().lastActivityTime() == s->clock.at(585.0));
    // The 600 seconds start again from the key press.
    s->clock.set(585.0 + 569.9);
    d.checkIdle();
    QCOMPARE(countDown(d), QString());
    s->clock.set(585.0 + 570.5);
    d.checkIdle();
    QCOMPARE(countDown(d), QStringLiteral("30秒後將自動登出並關閉應用程式"));
    // A click takes it down too, and is swallowed by the overlay it hits.
    clickAsUser(child<QPushButton>(d, "btnQrySvrCertInfo"));
    QCOMPARE(countDown(d), QString());
    QCOMPARE(s->events.filter(QStringLiteral("do")), QStringList{});
    QVERIFY(!s->terminated);
  }

  // A busy overlay that is still up when the count-down begins turns into the idle form.
  void busyOverlayTurnsIntoTheCountDown() {
    auto s = signIn();
    QVERIFY(s);
    s->delegate.showMask(QStringLiteral("正在進行憑證申請..."));
    s->clock.set(571.0);
    s->delegate.checkIdle();
    QCOMPARE(countDown(s->delegate), QStringLiteral("30秒後將自動登出並關閉應用程式"));
  }

  // The first tick without any click or key press starts the 600 seconds itself.
  void firstTickSetsTheLastActivity() {
    QStringList events;
    RecordingDelegate d(&events);
    ManualClock clock;
    d.session().setTimeSource(clock.source());
    QVERIFY(showWindow(d));
    clock.set(1.0);
    QVERIFY(!d.session().lastActivityTime());
    d.checkIdle();
    QVERIFY(*d.session().lastActivityTime() == clock.at(1.0));
    clock.set(571.5);
    d.checkIdle();
    QCOMPARE(countDown(d), QStringLiteral("30秒後將自動登出並關閉應用程式"));
  }
};

QTEST_MAIN(IdleTest)
#include "idleTest.moc"
