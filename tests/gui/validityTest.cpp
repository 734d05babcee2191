// The validity notice: its words and colours at chosen distances from expiry, and in the main
// window after sign-in with a recorded certificate that is due, renewal one click away.
#include <QDir>
#include <QFile>
#include <QTest>

#include "GuiTestSupport.h"
#include "flows/CertificateRecord.h"
#include "support/TempHome.h"
#include "ui/ReminderTimer.h"
#include "ui/ValidityNotice.h"

namespace {
// 2027/12/15 10:00 local time, and "now" that many days before.
const QDateTime kNotAfter(QDate(2027, 12, 15), QTime(10, 0));

QString screenshotPath() {
  const QString name = qEnvironmentVariable("VARO_SCREENSHOT_NAME", "main-window-due.png");
  return QDir(QStringLiteral(VARO_SCREENSHOT_DIR)).filePath(name);
}
}  // namespace

// The first tests call describe() with a chosen "now" and need no window. The later ones record a
// certificate in a temporary home, then look at the main window or at the notifications that
// follow from it.
class ValidityTest : public QObject {
  Q_OBJECT
 private slots:
  // The rows lie on both sides of the limits: 31 days is still normal, 30 is the first warning, 0
  // is the last day and -1 is past it.
  void wordsAndLevels_data() {
    QTest::addColumn<int>("daysBefore");
    QTest::addColumn<QString>("words");
    QTest::addColumn<int>("level");
    using L = ValidityNotice::Level;
    QTest::newRow("400") << 400 << "有效期限至 2027/12/15，剩 400 天" << int(L::Normal);
    QTest::newRow("31") << 31 << "有效期限至 2027/12/15，剩 31 天" << int(L::Normal);
    QTest::newRow("30") << 30 << "有效期限至 2027/12/15，剩 30 天" << int(L::Warning);
    QTest::newRow("2") << 2 << "有效期限至 2027/12/15，剩 2 天" << int(L::Warning);
    QTest::newRow("0") << 0 << "有效期限至 2027/12/15，今天到期" << int(L::Warning);
    QTest::newRow("-1") << -1 << "已過期(有效期限至 2027/12/15)，請儘速展期或重新申請"
                        << int(L::Error);
  }
  void wordsAndLevels() {
    QFETCH(int, daysBefore);
    QFETCH(QString, words);
    QFETCH(int, level);
    ValidityNotice::Level got;
    // "Now" is a minute before the hour of expiry, so that 0 days is still valid: 09:59 on
    // 2027/12/15. With -1 it is 09:59 on 2027/12/16, which is expired. The 30 is the number of
    // days from which the warning starts.
    QCOMPARE(
        ValidityNotice::describe(kNotAfter, kNotAfter.addDays(-daysBefore).addSecs(-60), 30, &got),
        words);
    QCOMPARE(int(got), level);
  }

  // A later second on the last day is expired, not "today".
  void expiredTheSameDay() {
    // One second past 10:00:00, on the same calendar day as the expiry.
    ValidityNotice::Level got;
    QVERIFY(
        ValidityNotice::describe(kNotAfter, kNotAfter.addSecs(1), 30, &got).startsWith("已過期"));
    QCOMPARE(got, ValidityNotice::Level::Error);
  }

  void mainWindowShowsADueCertificate() {
    TempHome home;
    // Set before the certificate is recorded and before the delegate is built, so that both work
    // with the same state folder inside the temporary home.
    qputenv("XDG_STATE_HOME", home.file("state").toUtf8());
    const QString pfx = home.file("A123456789.pfx");
    QFile file(pfx);
    // These bytes are no certificate; the name and dates in the notice come from the record made
    // below.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not read here") > 0);
    file.close();
    // Twenty calendar days ahead at any hour of the run: an hour past now crosses midnight
    // late in the evening.
    const QDateTime notAfter(QDate::currentDate().addDays(20), QTime(23, 59, 59));
    CertInfo info{
        {"cn", "A123456789-00-00"},      {"serial", "1234AB"},
        {"issuer", "CN=Test Root"},      {"certHash", "AA"},
        {"notBefore", "20261215000000"}, {"notAfter", notAfter.toString("yyyyMMddHHmmss")}};
    // Recorded under the same path that the window is given later; the path ties the notice to
    // this record.
    recordCertificate(testContext().services().log(), pfx, info);

    QStringList events;
    RecordingDelegate d(&events);
    d.initUI();
    d.window()->resize(1100, 760);
    d.setCurrentPfxFilePath(pfx);
    d.setBtnStatus(QStringLiteral("01"), 1, 1);  // the gateway offers renewal
    QVERIFY(showWindow(d));
    auto *notice = d.window()->findChild<ValidityNotice *>();
    QVERIFY(notice && notice->isVisible());
    // 20 days is within the 30 of the warning and not yet expired.
    QCOMPARE(notice->level(), ValidityNotice::Level::Warning);
    QCOMPARE(notice->text(), QStringLiteral("憑證 A123456789-00-00：有效期限至 %1，剩 20 天")
                                 .arg(notAfter.toString("yyyy/MM/dd")));
    QTest::qWait(200);
    QVERIFY(d.window()->grab().save(screenshotPath()));
    qInfo("screenshot: %s", qPrintable(screenshotPath()));

    // Drops what setBtnStatus recorded for status "01", so that the click alone accounts for the
    // event below.
    events.clear();
    clickAsUser(child<QPushButton>(d, "btnValidityRenew"));
    QCOMPARE(events, QStringList{"doRenewCert"});
    qunsetenv("XDG_STATE_HOME");
  }

  // Started again and again, the desktop client announces each threshold once.
  void notificationsOncePerThreshold() {
    // Names the file in which the notification service writes what it receives. Without it the
    // test is skipped, as there would be nothing to count.
    const QString log = qEnvironmentVariable("VARO_TEST_NOTIFICATION_LOG");
    if (log.isEmpty()) QSKIP("runs on a private bus with a notification service");
    TempHome home;
    qputenv("XDG_STATE_HOME", home.file("state").toUtf8());
    const QString pfx = home.file("A123456789.pfx");
    QFile file(pfx);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("bytes") > 0);
    file.close();
    recordCertificate(testContext().services().log(), pfx,
                      {{"cn", "A123456789-00-00"},
                       {"certHash", "AA"},
                       {"notAfter", kNotAfter.toString("yyyyMMddHHmmss")}});
    // Counts lines, which takes one line in the log for each notification. A log that does not
    // exist yet counts as 0.
    const auto notes = [&log] {
      QFile f(log);
      return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    };
    // The first 20 is under the threshold of 30 and is announced; the second 20 and 19 bring
    // nothing new. The first 13 is under 14 and is announced, the second is not. That makes 2.
    for (const int daysBefore : {20, 20, 19, 13, 13}) {
      // As the timer is new in each round, what was already announced has to be remembered outside
      // the object.
      ReminderTimer timer(testContext().services().log());  // a fresh start each time
      // Puts "now" a minute before the hour of expiry on the chosen day: 13 gives 2027/12/02
      // 09:59. The clock must be set before check().
      timer.setClock([&] { return kNotAfter.addDays(-daysBefore).addSecs(-60); });
      timer.check();
    }
    QCOMPARE(notes(), 2);  // 30 and 14
    qunsetenv("XDG_STATE_HOME");
  }

  // No offer, no button; no record, no notice.
  void nothingToShow() {
    TempHome home;
    qputenv("XDG_STATE_HOME", home.file("state").toUtf8());
    QStringList events;
    RecordingDelegate d(&events);
    d.initUI();
    // Status "00" offers no renewal, which later keeps the button away even from an expired
    // certificate.
    d.setBtnStatus(QStringLiteral("00"), 0, 0);
    QVERIFY(showWindow(d));
    auto *notice = d.window()->findChild<ValidityNotice *>();
    // The notice exists in the window from the start and is merely hidden while there is no
    // record.
    QVERIFY(notice && !notice->isVisible());
    // Hands over a certificate directly, without a record. Its expiry in 2020 is long past, so the
    // level is an error.
    notice->showCertificate({{"cn", "X"}, {"notAfter", "20200101000000"}});
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->level(), ValidityNotice::Level::Error);
    QVERIFY(!child<QPushButton>(d, "btnValidityRenew")->isVisible());
    // Clearing must remove the text as well as hide the notice, so that no old certificate is left
    // in it.
    notice->clear();
    QVERIFY(!notice->isVisible() && notice->text().isEmpty());
    qunsetenv("XDG_STATE_HOME");
  }
};

QTEST_MAIN(ValidityTest)
#include "validityTest.moc"
