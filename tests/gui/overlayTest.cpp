// The overlay, the button classes and a window that keeps painting while an exchange runs.
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <thread>

#include "GuiTestSupport.h"
#include "common/BlockingWork.h"
#include "common/TransportState.h"
#include "controller/OffThreadRunner.h"
#include "gateway/VAROLib.h"
#include "support/LogCapture.h"
#include "support/TestHttpsServer.h"
#include "ui/BackgroundColorButton.h"
#include "ui/UserInterfaceUtility.h"
#include "ui/VAROMask.h"

namespace {
// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  // The counter must live as long as the counting is wanted; Qt drops the filter when this object
  // is destroyed.
  explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
  int count = 0;

 protected:
  // Returning false lets the event go on to the widget, so counting does not stop it from
  // painting.
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) ++count;
    return false;
  }
};
}  // namespace

// Checks the overlay as a shield over the window, from its two forms to the input it holds back,
// and then the slow work that runs behind it. The tests make their own delegate where they need
// one but share the gateway client and settings of testContext(), which is why the client is reset
// before each test.
class OverlayTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { resetGatewayClient(); }

  void hideMaskBeforeAnyOverlayDoesNothing() {
    QStringList events;
    RecordingDelegate delegate(&events);
    // The overlay is made on demand, so hiding has to cope with there being none, and must not
    // create one just to hide it.
    delegate.hideMask();
    QVERIFY(findMask(delegate) == nullptr);
  }

  void busyFormCoversTheWindowWithEmptyPromptAndMovingBar() {
    QStringList events;
    RecordingDelegate delegate(&events);
    QVERIFY(showWindow(delegate));
    delegate.showMask(std::nullopt);
    VAROMask *mask = findMask(delegate);
    QVERIFY(mask && mask->isVisible());
    // The rectangle is in the central widget's own coordinates, which fits an overlay that is a
    // child of that widget and fills it.
    QCOMPARE(mask->geometry(), delegate.window()->centralWidget()->rect());
    QCOMPARE(mask->lblPrompt()->text(), QString());
    QVERIFY(mask->progressBar()->isVisible());
    QCOMPARE(mask->progressBar()->minimum(), 0);
    QCOMPARE(mask->progressBar()->maximum(), 0);  // indeterminate
    QVERIFY(!mask->idleMode());
    // Focus on the overlay keeps key presses away from the fields underneath.
    QVERIFY(mask->hasFocus());
  }

  void showingAgainReusesLabelAndBar() {
    QStringList events;
    RecordingDelegate delegate(&events);
    QVERIFY(showWindow(delegate));
    delegate.showMask(QStringLiteral("正在進行憑證申請..."));
    VAROMask *mask = findMask(delegate);
    QLabel *label = mask->lblPrompt();
    QProgressBar *bar = mask->progressBar();
    // The child count is taken once label and bar exist. Comparing it at the end catches a second
    // set added beside the first, which the pointer checks alone could miss.
    const auto children = mask->children().size();
    delegate.hideMask();
    QVERIFY(!mask->isVisible());
    delegate.showIdle(QStringLiteral("30秒後將自動登出並關閉應用程式"));
    QVERIFY(mask->idleMode());
    QVERIFY(!bar->isVisible());
    QVERIFY(label->isVisible());
    delegate.showMask(QStringLiteral("正在取回憑證資訊..."));
    // Going from busy to hidden to idle and back to busy has to end on the same objects, with the
    // bar shown again and the idle flag cleared.
    QCOMPARE(findMask(delegate), mask);
    QCOMPARE(mask->lblPrompt(), label);
    QCOMPARE(mask->progressBar(), bar);
    QCOMPARE(mask->children().size(), children);
    QVERIFY(bar->isVisible());
    QVERIFY(!mask->idleMode());
    QCOMPARE(label->text(), QStringLiteral("正在取回憑證資訊..."));
  }

  // The prompt's text lies on the veil: no opaque strip across the window that would show
  // beside a dialog opened over the overlay.
  void busyPromptPaintsNoBandAcrossTheWindow() {
    QStringList events;
    RecordingDelegate delegate(&events);
    delegate.initUI();
    QVERIFY(showWindow(delegate));
    delegate.showMask(QStringLiteral("正在儲存憑證資訊..."));
    QLabel *label = findMask(delegate)->lblPrompt();
    QWidget *window = delegate.window();
    // Grabbing renders the window with its children into an image, so the pixels show the prompt
    // already blended with the veil.
    const QImage image = window->grab().toImage();
    const QPoint row = label->mapTo(window, QPoint(0, label->height() / 2));
    // Both samples lie near the label's left edge at half its height: for a label 800 wide, 2 and
    // 100 pixels in. An opaque white label background would give pure white there.
    for (const int x : {row.x() + 2, row.x() + label->width() / 8}) {
      const QColor pixel = image.pixelColor(x, row.y());
      QVERIFY2(pixel != QColor(Qt::white), qPrintable(QString("x=%1").arg(x)));
    }
  }

  // The click restarts the idle time but does not reach the button, and the busy overlay stays.
  void clickOnBusyOverlayIsSwallowedAndCountsAsActivity() {
    QStringList events;
    RecordingDelegate delegate(&events);
    ManualClock clock;
    delegate.session().setTimeSource(clock.source());
    QVERIFY(showWindow(delegate));
    delegate.registerEventMonitor();
    delegate.showMask(QStringLiteral("正在進行憑證申請..."));
    // A time other than the clock's start shows that the input set the activity time, not the
    // opening of the window.
    clock.set(42.5);
    clickAsUser(child<QPushButton>(delegate, "btnCrtIdno"));
    // The letter would appear in a text field that had focus, and the Tab after it would move
    // focus off the overlay; the checks below rule out both.
    keyAsUser(delegate.window(), Qt::Key_A);
    keyAsUser(delegate.window(), Qt::Key_Tab);
    QCOMPARE(child<QLineEdit>(delegate, "txtUserIdNo")->text(), QString());
    QVERIFY(findMask(delegate)->isVisible());
    QVERIFY(findMask(delegate)->hasFocus());
    QVERIFY(delegate.session().lastActivityTime().has_value());
    QVERIFY(*delegate.session().lastActivityTime() == clock.at(42.5));
    // Once the overlay is gone the same click does reach the button.
    delegate.hideMask();
    clickAsUser(child<QPushButton>(delegate, "btnCrtIdno"));
    QCOMPARE(child<QLineEdit>(delegate, "txtUserIdNo")->text().size(), 10);
  }

  void backgroundImageOnlyWhenEnabledAndNotPressed() {
    QStringList events;
    RecordingDelegate delegate(&events);
    delegate.initUI();
    BackgroundColorButton *button = child<BackgroundColorButton>(delegate, "btnUserManual");
    QVERIFY(!button->backImage().isNull());
    QVERIFY(button->drawsBackImage());
    button->setDown(true);
    QVERIFY(!button->drawsBackImage());
    // Released again before disabling, so that being disabled is the only reason left for not
    // drawing the image.
    button->setDown(false);
    button->setEnabled(false);
    QVERIFY(!button->drawsBackImage());
    BackgroundColorButton plain;
    QVERIFY(!plain.drawsBackImage());
    QVERIFY(!button->grab().isNull());  // both paths paint
  }

  void titleColourNeedsButtonAndColour() {
    QPushButton button(QStringLiteral("好"));
    const QColor before = button.palette().color(QPalette::Active, QPalette::ButtonText);
    // Without a colour the palette stays as it was; without a button the next call must simply
    // return.
    UserInterfaceUtility::setBtnTitle(&button, std::nullopt);
    QCOMPARE(button.palette().color(QPalette::Active, QPalette::ButtonText), before);
    UserInterfaceUtility::setBtnTitle(nullptr, QColor(Qt::white));
    UserInterfaceUtility::setBtnTitle(&button, QColor(Qt::white));
    QCOMPARE(button.palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::white));
  }

  // During a slow request the window paints and the bar moves, input waits, and ticks that
  // would start a request of their own wait until the running one has ended.
  void slowExchangeKeepsPaintingAndHoldsTicks() {
    // Atomic because the server's handler and the test read and write them on different threads.
    // They are declared before the server so that they outlive it.
    std::atomic<int> inFlight{0};
    std::atomic<int> overlapped{0};
    TestHttpsServer server([&](const TestHttpsServer::Request &) {
      // A request that arrives while another is still sleeping sees a count above 1 and is
      // recorded as an overlap.
      if (++inFlight > 1) ++overlapped;
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      --inFlight;
      return TestHttpsServer::Response{200, QByteArray("bm90IGEgcmVwbHk="), "text/plain"};
    });
    server.applyGatewaySettings(testContext().settings());
    testContext().gateway().setSessionId(QStringLiteral("S1"));
    testContext().gateway().setAesKey(QStringLiteral("0123456789abcdef"));

    QStringList events;
    RecordingDelegate delegate(&events);
    QVERIFY(showWindow(delegate));
    delegate.showMask(QStringLiteral("正在進行憑證申請..."));
    PaintCounter barPaints(findMask(delegate)->progressBar());
    bool sawBusy = false;
    // Due at 400 ms, well inside the 1500 ms the server takes. It can only fire then if events are
    // still handled while versionCheck waits, and sawBusy proves that it did.
    QTimer::singleShot(400, &delegate, [&] {
      sawBusy = delegate.runner().busy();
      delegate.doIAmAlive();  // held back, not nested
      delegate.checkIdle();   // skipped
      clickAsUser(child<QPushButton>(delegate, "btnCrtIdno"));
    });
    std::optional<QString> unused;
    // Returns only when the exchange is over, so the checks below see what the timer and the
    // painting did meanwhile.
    testContext().gateway().versionCheck(&unused);
    QVERIFY(sawBusy);
    // A bar that moves is repainted again and again; one or two paints could come from merely
    // showing it.
    QVERIFY2(barPaints.count >= 3, qPrintable(QString::number(barPaints.count)));
    QCOMPARE(child<QLineEdit>(delegate, "txtUserIdNo")->text(), QString());
    // The held keep-alive follows once the request is over.
    QTRY_COMPARE_WITH_TIMEOUT(int(server.requests().size()), 2, 5000);
    QCOMPARE(overlapped.load(), 0);
    QVERIFY(server.requests().back().path.endsWith(QStringLiteral("iAmAlive")));
    testContext().transport().reset();  // the kept connection would hold the server's worker
  }

  // A step's own slow steps run where it runs, on the worker, without going through the
  // runner again.
  void nestedStepStaysOnTheWorker() {
    QStringList events;
    RecordingDelegate delegate(&events);
    QVERIFY(showWindow(delegate));
    LogCapture log(testContext().services().log());
    const BlockingWork &work = testContext().services().work();
    std::thread::id outer, inner;
    // run() comes back only after the step has finished, so both thread ids can be read right
    // after it without a lock.
    work.run([&] {
      outer = std::this_thread::get_id();
      work.run([&] { inner = std::this_thread::get_id(); });
    });
    QVERIFY(outer != std::this_thread::get_id());
    QVERIFY(inner == outer);
    // Equal thread ids alone do not tell how the inner step got there; the absent log line shows
    // that it never reached the runner's own handling of nested work.
    QVERIFY(!log.contains("nested blocking work runs in place"));
  }
};

QTEST_MAIN(OverlayTest)
#include "overlayTest.moc"
