#pragma once

#include <QDateTime>
#include <QFrame>
#include <QString>
#include <functional>

#include "pki/RSAUtility.h"

class QLabel;
class QPushButton;
class SystemLog;

// A line above the work area that says how long the certificate remains valid, in a warning
// colour within the reminder window and an error colour once expired, with the renewal one
// click away when the gateway offers it. Hidden while no certificate is known.
class ValidityNotice : public QFrame {
  Q_OBJECT
 public:
  enum class Level { Normal, Warning, Error };
  using Clock = std::function<QDateTime()>;

  explicit ValidityNotice(QWidget *parent = nullptr);
  // Tests move the time; the system clock otherwise.
  void setClock(Clock clock) { clock_ = std::move(clock); }

  // A certificate file just opened or saved.
  void showCertificate(const CertInfo &info);
  // The certificate as the gateway knows it, when no file has been shown.
  void showGatewayCertificate(const CertInfo &info);
  // After sign-in: the recorded entry of this file if it is still there, else the latest
  // recorded certificate of this CN.
  void showRecorded(const SystemLog &log, const QString &path, const QString &cn);
  void setRenewOffered(bool offered);
  // Signed out: nothing of the previous user stays on screen.
  void clear();

  Level level() const { return level_; }
  QString text() const;
  // "有效期限至 2027/12/15，剩 365 天", "今天到期" or "已過期"; the level for the window.
  static QString describe(const QDateTime &notAfter, const QDateTime &now, int withinDays,
                          Level *level);

 signals:
  void renewRequested();

 private:
  void show(const QString &cn, const QDateTime &notAfter, bool fromFile);
  void applyLevel();

  Clock clock_;
  QLabel *label_;
  QPushButton *renew_;
  Level level_ = Level::Normal;
  bool fromFile_ = false;
  bool renewOffered_ = false;
};
