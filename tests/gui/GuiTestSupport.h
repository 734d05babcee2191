#pragma once

#include <QMainWindow>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>

#include "WidgetLookup.h"
#include "client/ClientContext.h"
#include "common/CoreServices.h"
#include "controller/AppDelegate.h"
#include "controller/CommandButtons.h"
#include "controller/IdleClock.h"
#include "controller/SheetPresenter.h"
#include "controller/SignInSession.h"
#include "gateway/VAROLib.h"

// Answers every waiting alert that comes up: records "headline|body" and presses the button
// scripted for it ("好" when nothing is scripted).
class AlertAnswerer : public QObject {
  Q_OBJECT
 public:
  explicit AlertAnswerer(QStringList *events = nullptr);
  void script(const QStringList &buttonTitles) { script_ = buttonTitles; }
  QStringList alerts() const { return alerts_; }
  QStringList bodies() const;
  void clear() { alerts_.clear(); }

 private:
  void poll();
  QTimer timer_;
  QStringList script_;
  QStringList alerts_;
  QStringList *events_;
};

// This test's client context; resetGatewayClient() starts a fresh one.
ClientContext &testContext();

// The controller with its flows recorded instead of run.
class RecordingDelegate : public AppDelegate {
 public:
  explicit RecordingDelegate(QStringList *events) : AppDelegate(testContext()), events_(events) {}
  int32_t doApplyCert(const QString &cn) override { return record("doApplyCert", cn); }
  int32_t doRenewCert(const QString &cn) override { return record("doRenewCert", cn); }
  int32_t doQrySvrCertInfo(const QString &cn) override { return record("doQrySvrCertInfo", cn); }
  int32_t doQryClntCertInfo(const QString &cn, bool) override {
    return record("doQryClntCertInfo", cn);
  }
  int32_t doChangePfxPwd(const QString &cn) override { return record("doChangePfxPwd", cn); }
  int32_t doDepCert(const QString &cn) override { return record("doDepCert", cn); }
  int32_t doRmvDepCert(const QString &cn) override { return record("doRmvDepCert", cn); }

 private:
  int32_t record(const char *flow, const QString &) {
    events_->append(QString::fromLatin1(flow));
    return -1;
  }
  QStringList *events_;
};

// Answers the sheets on the main window in order: each step names the dialog class it expects
// and what to do with it.
class SheetDriver : public QObject {
  Q_OBJECT
 public:
  using Step = std::function<void(QDialog *)>;
  explicit SheetDriver(QWidget *window);
  void expect(const char *className, Step step) { steps_.push_back({className, std::move(step)}); }
  bool done() const { return steps_.empty(); }
  QStringList openSheets() const;  // visible now, answered or not
  QStringList expected() const;
  QStringList seen;

 private:
  void poll();
  QWidget *window_;
  QTimer timer_;
  std::deque<std::pair<QString, Step>> steps_;
  QSet<QDialog *> handled_;
};

class DevGatewayProcess;
// The sheets of a whole certificate application by the gateway's demo user, answered in order:
// agreement, identity check, saving to pfxPath (password kDemoPfxPassword), and the browser
// installation declined.
inline const QString kDemoPfxPassword = QStringLiteral("Abcd1234x");
void expectWholeApplication(SheetDriver &sheets, const DevGatewayProcess &gateway,
                            const QString &pfxPath);

class LogCapture;
// What a desktop flow went through, line by line for a failing test to print (a failure's own
// message is cut at 1 KiB): the sheets answered, the alerts shown, the client's log lines with
// their times and the gateway's request log.
QStringList flowTrace(const SheetDriver &sheets, const AlertAnswerer &alerts,
                      const DevGatewayProcess &gateway, const LogCapture &clientLog);

// A clock the test moves by hand.
class ManualClock {
 public:
  IdleClock::TimeSource source() {
    return [this] { return now_; };
  }
  void set(double secondsAfterStart) {
    now_ = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(secondsAfterStart));
  }
  IdleClock::TimePoint at(double secondsAfterStart) const {
    return start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(secondsAfterStart));
  }

 private:
  IdleClock::TimePoint start_ = IdleClock::TimePoint(std::chrono::hours(1000));
  IdleClock::TimePoint now_ = start_;
};

// An "xdg-open" of our own first on PATH that records its arguments, one line per call.
class FakeOpener {
 public:
  FakeOpener();
  ~FakeOpener();
  QStringList calls() const;
  // Leaves no opener on PATH at all.
  void removeFromPath();

 private:
  QTemporaryDir dir_;
  QByteArray oldPath_;
};

// A left click and a key stroke as the window system delivers them: aimed at the window by
// position, so an overlay or a modal sheet in the way is what receives them.
void clickAsUser(QWidget *target);
void keyAsUser(QWidget *windowWidget, Qt::Key key);

// A fresh client context: no session, no configuration, nothing derived.
void resetGatewayClient();
// Shows the window and waits until it is exposed.
bool showWindow(AppDelegate &delegate);
