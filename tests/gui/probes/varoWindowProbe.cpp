// The desktop application started as `varo` starts it, timed to its first paint; then it signs
// in with the credentials in VARO_DEMO_ID / VARO_DEMO_PASSWORD and reports the resident memory.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

#include "../WidgetLookup.h"
#include "FirstPaint.h"
#include "app/ApplicationOptions.h"
#include "client/ClientContext.h"
#include "controller/AppDelegate.h"
#include "controller/SignInSession.h"

namespace {
// Presses "好" on confirmations of sign-in and "取消" on the offers after it.
void answerAlerts() {
  auto *timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    const bool offer = box->text() == QStringLiteral("確認資訊");
    for (QAbstractButton *b : box->buttons()) {
      if (b->text() == (offer ? QStringLiteral("取消") : QStringLiteral("好"))) b->click();
    }
  });
  timer->start(10);
}
}  // namespace

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  ClientContext context;
  ApplicationOptions::applyOrExit(QApplication::arguments(), context);
  AppDelegate delegate(context);
  delegate.session().setTerminator([] { QCoreApplication::exit(3); });
  FirstPaint probe(delegate.window(), [] {
    std::printf("first-paint-ms %.1f\n", millisecondsSinceLaunch());
    std::fflush(stdout);
  });
  delegate.window()->show();
  QTimer::singleShot(0, &delegate, [&delegate] {
    delegate.applicationDidFinishLaunching();
    answerAlerts();
    child<QLineEdit>(delegate, "txtUserIdNo")->setText(qEnvironmentVariable("VARO_DEMO_ID"));
    child<QLineEdit>(delegate, "txtSecureLoginPwd")
        ->setText(qEnvironmentVariable("VARO_DEMO_PASSWORD"));
    delegate.btnLoginOnClick();
    std::printf("signed-in %d\nrss-kb %ld\n", delegate.isUserLogin() ? 1 : 0, residentKilobytes());
    QCoreApplication::exit(delegate.isUserLogin() ? 0 : 4);
  });
  return QApplication::exec();
}
