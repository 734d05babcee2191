/*
 * Puts a certificate's expiry into one coloured line of text beside an optional renewal button. An
 * opened file, the gateway's data and the local record all end in the private show(), which
 * ignores invalid dates, lets describe() choose words and level, and then applies the matching
 * style sheet. The fromFile_ flag makes file and recorded data outrank the gateway's until clear()
 * resets it.
 */
#include "ui/ValidityNotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "flows/CertificateDue.h"
#include "flows/CertificateRecord.h"
#include "flows/ReminderSettings.h"

namespace {
// The format carries no zone, so the value is taken as local time. Text that does not match gives
// an invalid QDateTime, which show() ignores.
QDateTime certTime(const CertInfo &info, const char *key) {
  return QDateTime::fromString(info.value(QString::fromLatin1(key)),
                               QStringLiteral("yyyyMMddHHmmss"));
}

// Background and text colours readable in light and dark themes alike.
QString styleFor(ValidityNotice::Level level) {
  switch (level) {
    case ValidityNotice::Level::Warning:
      return QStringLiteral(
          "ValidityNotice{background:#FFF4CE;border:1px solid #E0B400;}"
          "QLabel{color:#6B4A00;}");
    case ValidityNotice::Level::Error:
      return QStringLiteral(
          "ValidityNotice{background:#FDE7E9;border:1px solid #C50F1F;}"
          "QLabel{color:#A4262C;font-weight:bold;}");
    case ValidityNotice::Level::Normal:
      break;
  }
  return QStringLiteral(
      "ValidityNotice{background:#EFF6FC;border:1px solid #A9CCEB;}"
      "QLabel{color:#1B3A57;}");
}
}  // namespace

ValidityNotice::ValidityNotice(QWidget *parent)
    : QFrame(parent),
      clock_([] { return QDateTime::currentDateTime(); }),
      label_(new QLabel(this)),
      renew_(new QPushButton(QStringLiteral("立即展期"), this)) {
  setObjectName(QStringLiteral("validityNotice"));
  label_->setObjectName(QStringLiteral("lblValidity"));
  label_->setWordWrap(true);
  renew_->setObjectName(QStringLiteral("btnValidityRenew"));
  renew_->setAccessibleName(QStringLiteral("展期憑證"));
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 6, 10, 6);
  layout->addWidget(label_, 1);
  layout->addWidget(renew_);
  connect(renew_, &QPushButton::clicked, this, &ValidityNotice::renewRequested);
  renew_->hide();
  hide();
}

QString ValidityNotice::text() const {
  return label_->text();
}

QString ValidityNotice::describe(const QDateTime &notAfter, const QDateTime &now, int withinDays,
                                 Level *level) {
  const QString date = notAfter.toLocalTime().toString(QStringLiteral("yyyy/MM/dd"));
  // The exact instant of expiry already counts as expired.
  if (now >= notAfter) {
    *level = Level::Error;
    return QStringLiteral("已過期(有效期限至 %1)，請儘速展期或重新申請").arg(date);
  }
  // The window is inclusive: with withinDays at 30, 30 days left is a warning and 31 is normal.
  const int days = CertificateDue::daysLeft(notAfter, now);
  *level = days <= withinDays ? Level::Warning : Level::Normal;
  if (days == 0) return QStringLiteral("有效期限至 %1，今天到期").arg(date);
  return QStringLiteral("有效期限至 %1，剩 %2 天").arg(date).arg(days);
}

void ValidityNotice::show(const QString &cn, const QDateTime &notAfter, bool fromFile) {
  if (!notAfter.isValid()) return;
  // Set after the date check, so an invalid date leaves the earlier notice and its source
  // untouched.
  fromFile_ = fromFile;
  const QString words = describe(notAfter, clock_(), ReminderSettings::withinDays(), &level_);
  label_->setText(cn.isEmpty() ? words : QStringLiteral("憑證 %1：%2").arg(cn, words));
  applyLevel();
  QFrame::show();
}

void ValidityNotice::showCertificate(const CertInfo &info) {
  show(info.value(QStringLiteral("cn")), certTime(info, "notAfter"), true);
}

void ValidityNotice::showGatewayCertificate(const CertInfo &info) {
  if (fromFile_) return;
  show(info.value(QStringLiteral("cn")), certTime(info, "notAfter"), false);
}

void ValidityNotice::showRecorded(const SystemLog &log, const QString &path, const QString &cn) {
  CertificateRecord record(log);
  if (!record.load()) return;
  const QList<DueEntry> entries =
      CertificateDue::evaluate(record.entries(), clock_(), ReminderSettings::withinDays());
  const DueEntry *chosen = nullptr;
  for (const DueEntry &entry : entries) {
    // Entries in these two states are passed over even when their path matches.
    if (entry.state == DueState::Missing || entry.state == DueState::Changed) continue;
    if (entry.cert.path == path) {
      chosen = &entry;
      break;
    }
    // Among entries of the same CN the latest notAfter wins. The scan goes on, because a path
    // match further down still overrides it.
    if (entry.cert.cn == cn && (!chosen || entry.cert.notAfter > chosen->cert.notAfter)) {
      chosen = &entry;
    }
  }
  // Passing true keeps a later gateway result from replacing the recorded one.
  if (chosen) show(chosen->cert.cn, chosen->cert.notAfter.toLocalTime(), true);
}

void ValidityNotice::setRenewOffered(bool offered) {
  // Remembered because applyLevel() sets the button's visibility again on each show().
  renewOffered_ = offered;
  renew_->setVisible(offered);
}

void ValidityNotice::clear() {
  // Without this reset the next user's gateway certificate would be ignored.
  fromFile_ = false;
  label_->clear();
  setRenewOffered(false);
  hide();
}

void ValidityNotice::applyLevel() {
  setStyleSheet(styleFor(level_));
  renew_->setVisible(renewOffered_);
}
