// The due command: the recorded certificates and how long each has left.
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "cli/CliCommand.h"
#include "common/CoreServices.h"
#include "flows/CertificateDue.h"
#include "flows/ExpiryReminder.h"
#include "flows/IcsCalendar.h"
#include "flows/ReminderSettings.h"
#include "platform/DesktopNotifier.h"

namespace {
// Separate from the shared statuses 0, 1 and 2, so a script can tell a certificate that needs
// attention from a command that failed.
constexpr int kExitAttention = 3;
// The longest --notify-wait: a timer's run should not outlive the day.
constexpr int kMaxNotificationWaitSeconds = 3600;

// The date is in local time: an expiry at 20:00 UTC on 1 March shows as 2 March in a zone eight
// hours ahead.
QString dateOf(const QDateTime &time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString lineOf(const DueEntry &entry) {
  return QStringLiteral("path=%1 cn=%2 serial=%3 notAfter=%4 days=%5 state=%6")
      .arg(entry.cert.path, entry.cert.cn, entry.cert.serial, dateOf(entry.cert.notAfter))
      .arg(entry.days)
      .arg(CertificateDue::stateName(entry.state));
}

// Unlike the text line this includes the issuer, and days is a JSON number rather than a string.
QJsonObject jsonOf(const DueEntry &entry) {
  return QJsonObject{{QStringLiteral("path"), entry.cert.path},
                     {QStringLiteral("cn"), entry.cert.cn},
                     {QStringLiteral("serial"), entry.cert.serial},
                     {QStringLiteral("issuer"), entry.cert.issuer},
                     {QStringLiteral("notAfter"), dateOf(entry.cert.notAfter)},
                     {QStringLiteral("days"), entry.days},
                     {QStringLiteral("state"), CertificateDue::stateName(entry.state)}};
}

// Written directly instead of through CliOutput, whose JSON holds only strings and arrays of
// strings. With no entries JSON gives an empty certificates array and text prints nothing.
void printListing(const QList<DueEntry> &entries, bool json) {
  QByteArray out;
  if (json) {
    QJsonArray array;
    for (const DueEntry &entry : entries) array.append(jsonOf(entry));
    out = QJsonDocument(QJsonObject{{QStringLiteral("certificates"), array}})
              .toJson(QJsonDocument::Compact) +
          '\n';
  } else {
    for (const DueEntry &entry : entries) out += (lineOf(entry) + u'\n').toUtf8();
  }
  fwrite(out.constData(), 1, size_t(out.size()), stdout);
  fflush(stdout);
}

bool writeCalendar(const QString &path, const QList<DueEntry> &entries, const QDateTime &now) {
  QList<RecordedCertificate> certs;
  for (const DueEntry &entry : entries) {
    // A superseded certificate is left out, so the calendar does not remind anyone of one that has
    // been replaced.
    if (entry.state != DueState::Superseded) certs.append(entry.cert);
  }
  // QSaveFile writes to a temporary file and puts it in place on commit, so an earlier calendar
  // survives a failed write. commit also reports errors from the write above it.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(IcsCalendar::build(certs, ReminderSettings::thresholds(), now));
  return file.commit();
}

// Sends what is due; with a wait, stays while a notification is shown and opens varo when it
// is chosen (a script that only sends returns at once).
bool notifyDue(CertificateRecord &record, const QDateTime &now, int waitSeconds) {
  // The reminder's callback and the connections below refer to this object, so it must outlive
  // both the update and the event loop.
  DesktopNotifier notifier;
  const ExpiryReminder reminder(ReminderSettings::thresholds(),
                                [&notifier](const QString &summary, const QString &body) {
                                  return notifier.notify(summary, body);
                                });
  // The reminder works on the record that update passes in, and the callback answers true only
  // when remind returned more than zero.
  const bool kept =
      record.update([&](CertificateRecord &current) { return reminder.remind(current, now) > 0; });
  if (!kept) return false;
  // There is nothing to wait for when the wait is 0 or no notification is open, so the event loop
  // is never started.
  if (waitSeconds <= 0 || !notifier.anyOpen()) return true;
  // Choosing a notification starts varo detached, so it keeps running after this command quits.
  QObject::connect(&notifier, &DesktopNotifier::opened, [] {
    QProcess::startDetached(QStringLiteral("varo"), {});
    QCoreApplication::quit();
  });
  QObject::connect(&notifier, &DesktopNotifier::allClosed, QCoreApplication::instance(),
                   &QCoreApplication::quit);
  // The wait ends at whichever comes first: a choice, the last notification closing, or this
  // timer. The upper limit also keeps the product within int: 3600 seconds is 3,600,000
  // milliseconds.
  QTimer::singleShot(waitSeconds * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
  QCoreApplication::exec();
  return true;
}

// Works from the local certificate record, without signing in. prepare validates the options;
// execute rates the recorded certificates against one moment, writes the calendar if asked, then
// either notifies or prints. The exit status reflects the rated list in both cases.
class DueCommand : public CliCommand {
 public:
  QString name() const override { return QStringLiteral("due"); }
  QString summary() const override {
    return QStringLiteral("list the recorded certificates and when each expires");
  }
  void addOptions(QCommandLineParser &parser) const override {
    parser.addOption({QStringLiteral("within"),
                      QStringLiteral("days before expiry that count as due (reminder/withinDays, "
                                     "30)"),
                      QStringLiteral("DAYS")});
    parser.addOption({QStringLiteral("notify"),
                      QStringLiteral("send desktop notifications instead of printing")});
    parser.addOption({QStringLiteral("notify-wait"),
                      QStringLiteral("with --notify: stay up to SECONDS to open varo when a "
                                     "notification is chosen (0: return at once)"),
                      QStringLiteral("SECONDS")});
    parser.addOption({QStringLiteral("ics"), QStringLiteral("also write an iCalendar file"),
                      QStringLiteral("FILE")});
  }
  bool prepare(const QCommandLineParser &parser, SecretSource &, QString *problem) override {
    // The configured number of days applies unless --within replaces it. 0 is accepted; -1 and
    // "abc" are refused.
    within_ = ReminderSettings::withinDays();
    if (parser.isSet(QStringLiteral("within"))) {
      bool ok = false;
      within_ = parser.value(QStringLiteral("within")).toInt(&ok);
      if (!ok || within_ < 0) {
        *problem = QStringLiteral("--within 須為 0 以上的天數");
        return false;
      }
    }
    notify_ = parser.isSet(QStringLiteral("notify"));
    if (parser.isSet(QStringLiteral("notify-wait"))) {
      bool ok = false;
      notifyWait_ = parser.value(QStringLiteral("notify-wait")).toInt(&ok);
      // Both ends are allowed: 0 and 3600 pass, 3601 is refused. The value is checked even without
      // --notify, where it has no effect.
      if (!ok || notifyWait_ < 0 || notifyWait_ > kMaxNotificationWaitSeconds) {
        *problem = QStringLiteral("--notify-wait 須為 0 到 3600 秒");
        return false;
      }
    }
    ics_ = optionalValue(parser, QStringLiteral("ics"));
    // Leaving the option out means no calendar; giving it with an empty name is an error.
    if (ics_ && ics_->isEmpty()) {
      *problem = QStringLiteral("缺少 --ics 的檔名");
      return false;
    }
    return true;
  }
  int execute(CliOutput &out, ClientContext &context) override {
    CertificateRecord record(context.services().log());
    if (!record.load())
      return failWith(QStringLiteral("無法讀取憑證紀錄 %1").arg(CertificateRecord::defaultPath()));
    // The same moment is used for the rating, the calendar and the reminders, so they cannot
    // disagree when the command runs across midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QList<DueEntry> entries = CertificateDue::evaluate(record.entries(), now, within_);
    // The calendar comes first, so when it cannot be written nothing is printed on stdout and no
    // notification is sent.
    if (ics_ && !writeCalendar(*ics_, entries, now)) {
      return failWith(QStringLiteral("無法寫入 %1").arg(*ics_));
    }
    if (notify_) {
      // Reminders follow the configured thresholds, not --within, which affects only the listing
      // and the exit status.
      if (!notifyDue(record, now, notifyWait_)) return failWith(QStringLiteral("無法更新憑證紀錄"));
    } else {
      printListing(entries, out.json());
    }
    // The rating made before any notification decides the status, so having sent a reminder does
    // not turn 3 into 0. An empty record gives 0.
    const bool attention = std::any_of(entries.cbegin(), entries.cend(), [](const DueEntry &e) {
      return CertificateDue::needsAttention(e.state);
    });
    return attention ? kExitAttention : kExitOk;
  }

 private:
  int within_ = ReminderSettings::kDefaultWithinDays;
  bool notify_ = false;
  int notifyWait_ = 0;
  std::optional<QString> ics_;
};
}  // namespace

std::unique_ptr<CliCommand> makeDueCommand() {
  return std::make_unique<DueCommand>();
}
