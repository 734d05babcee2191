// The certificate record and its reminders with an injected clock: which thresholds are
// announced as the days pass, how a replaced file is told apart, the calendar's line folding.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/CoreServices.h"
#include "flows/CertificateDue.h"
#include "flows/CertificateRecord.h"
#include "flows/ExpiryReminder.h"
#include "flows/IcsCalendar.h"

namespace {
const QDateTime kNotAfter(QDate(2027, 12, 15), QTime(10, 0));

CertInfo certInfo(const QString &cn, const QString &hash, const QDateTime &notAfter) {
  return {{"cn", cn},
          {"serial", "1234AB"},
          {"issuer", "CN=Test Root"},
          {"certHash", hash},
          {"notBefore", "20261215000000"},
          {"notAfter", notAfter.toString("yyyyMMddHHmmss")}};
}

class Reminders : public ::testing::Test {
 protected:
  QString writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  QDateTime daysBefore(int days) const { return kNotAfter.addDays(-days).addSecs(-3600); }

  QTemporaryDir dir;
  CoreServices services;
  CertificateRecord record{services.log(), dir.filePath("state/varo/certificates.json")};
};

TEST_F(Reminders, EachThresholdOnceAsTheDaysPass) {
  ASSERT_TRUE(record.add(writeFile("a.p12", "a"), certInfo("A-00", "H1", kNotAfter)));
  QList<QString> sent;
  bool serviceUp = true;
  const ExpiryReminder reminder({30, 14, 7, 3, 1}, [&](const QString &, const QString &body) {
    if (serviceUp) sent.append(body);
    return serviceUp;
  });
  // day -> notifications expected that day
  const QList<QPair<int, int>> days{{40, 0}, {25, 1}, {25, 0}, {20, 0}, {13, 1}, {5, 0},
                                    {4, 1},  {2, 1},  {2, 0},  {1, 1},  {0, 0},  {-1, 0}};
  for (const auto &[day, expected] : days) {
    serviceUp = day != 5;  // no notification service that day: tried again the next
    EXPECT_EQ(reminder.remind(record, daysBefore(day)), expected) << "day " << day;
  }
  ASSERT_EQ(sent.size(), 5);
  EXPECT_TRUE(sent[0].contains("剩 25 天")) << sent[0].toStdString();
  EXPECT_EQ(record.entries()[0].reminded.size(), 5);
}

TEST_F(Reminders, RecordKeepsRemindersOnlyForTheSameCertificate) {
  const QString path = writeFile("a.p12", "a");
  record.add(path, certInfo("A-00", "H1", kNotAfter));
  record.entries()[0].reminded = {30};
  ASSERT_TRUE(record.save());
  CertificateRecord again(services.log(), dir.filePath("state/varo/certificates.json"));
  ASSERT_TRUE(again.load());
  again.add(path, certInfo("A-00", "H1", kNotAfter));
  EXPECT_EQ(again.entries()[0].reminded, QList<int>{30});
  again.add(path, certInfo("A-00", "H2", kNotAfter.addYears(1)));
  ASSERT_EQ(again.entries().size(), 1);
  EXPECT_TRUE(again.entries()[0].reminded.isEmpty());
  EXPECT_EQ(QFile(dir.filePath("state/varo/certificates.json")).permissions() & 0x0777, 0x0600);
  EXPECT_FALSE(record.add(path, CertInfo{{"cn", "A-00"}}));  // no validity: nothing recorded
}

TEST_F(Reminders, FileStatesAreNeverGuessed) {
  const QString kept = writeFile("kept.p12", "same bytes");
  const QString replaced = writeFile("replaced.p12", "old bytes");
  const QString gone = writeFile("gone.p12", "x");
  const QString old = writeFile("old.p12", "o");
  for (const QString &path : {kept, replaced, gone}) {
    record.add(path, certInfo(QFileInfo(path).baseName(), path, kNotAfter));
  }
  record.add(old, certInfo("kept", "older", kNotAfter.addYears(-1).addDays(10)));
  // Touched with the same bytes: still the recorded file. Same size, other bytes: changed.
  QFile(kept).setFileTime(QDateTime::currentDateTime().addDays(1),
                          QFileDevice::FileModificationTime);
  writeFile("replaced.p12", "new bytes");
  QFile::remove(gone);
  const auto entries = CertificateDue::evaluate(record.entries(), daysBefore(20), 30);
  QStringList states;
  for (const DueEntry &entry : entries) states << CertificateDue::stateName(entry.state);
  EXPECT_EQ(states, (QStringList{"due", "changed", "missing", "superseded"}));
}

TEST_F(Reminders, DaysAndStatesAroundExpiry) {
  const QString path = writeFile("a.p12", "a");
  record.add(path, certInfo("A-00", "H1", kNotAfter));
  for (const auto &[day, state] : QList<QPair<int, QString>>{
           {400, "valid"}, {31, "valid"}, {30, "due"}, {20, "due"}, {2, "due"}, {-1, "expired"}}) {
    const DueEntry entry = CertificateDue::evaluate(record.entries(), daysBefore(day), 30)[0];
    EXPECT_EQ(entry.days, day);
    EXPECT_EQ(CertificateDue::stateName(entry.state), state) << day;
  }
  // Later the same day: zero days left, then expired.
  EXPECT_EQ(CertificateDue::evaluate(record.entries(), kNotAfter.addSecs(-1), 30)[0].state,
            DueState::Due);
  EXPECT_EQ(CertificateDue::evaluate(record.entries(), kNotAfter, 30)[0].state, DueState::Expired);
}

TEST(IcsCalendar, FoldsAt75OctetsBetweenCharacters) {
  const QByteArray line = ("DESCRIPTION:" + QString(40, QChar(0x6191))).toUtf8();  // 3 octets each
  const QByteArray folded = IcsCalendar::fold(line);
  QByteArray unfolded;
  for (const QByteArray &part : folded.split('\n')) {
    if (part.isEmpty()) continue;
    ASSERT_TRUE(part.endsWith('\r'));
    EXPECT_LE(part.size() - 1, 75);
    unfolded += unfolded.isEmpty() ? part.chopped(1) : part.mid(1).chopped(1);
  }
  EXPECT_EQ(unfolded, line);
  EXPECT_EQ(IcsCalendar::escapeText("a,b;c\\d\ne"), QString("a\\,b\\;c\\\\d\\ne"));
}
}  // namespace
