/*
 * Plays the user for the desktop tests and records what the client showed. Timers look for message
 * boxes and sheets and answer them from scripts, which also works while a modal dialog runs its
 * own event loop and the test's code is blocked. Scripts are therefore queued before the action
 * that opens the dialogs. The tests share one client context, replaced by a reset, and flowTrace()
 * gathers the records of all helpers when a test fails. FakeOpener changes PATH for the whole
 * process until it is destroyed.
 */
#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "checks/QORBirthdayWindow.h"
#include "checks/UserAgreementWindowController.h"
#include "dialogs/LoadPfxWindowController.h"
#include "dialogs/SavePfxWindowController.h"
#include "support/DevGatewayProcess.h"
#include "support/LogCapture.h"

AlertAnswerer::AlertAnswerer(QStringList *events) : events_(events) {
  connect(&timer_, &QTimer::timeout, this, &AlertAnswerer::poll);
  timer_.start(20);
}

// Cuts at the first bar only, so a body containing bars stays whole: "錯誤|a|b" gives "a|b".
QStringList AlertAnswerer::bodies() const {
  QStringList out;
  for (const QString &alert : alerts_) out << alert.section(u'|', 1);
  return out;
}

void AlertAnswerer::poll() {
  auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
  // An answered box is hidden, and this check keeps it from being recorded a second time.
  if (!box || !box->isVisible()) return;
  const QString entry = box->text() + u'|' + box->informativeText();
  alerts_ << entry;
  // With a shared list, alerts and the flows of a RecordingDelegate end up in one sequence, so a
  // test can compare their order.
  if (events_) events_->append(QStringLiteral("alert:") + box->informativeText());
  // The title must equal the button's text exactly. It is used up by this box, whether or not a
  // button matches.
  const QString answer = script_.isEmpty() ? QStringLiteral("好") : script_.takeFirst();
  for (QAbstractButton *button : box->buttons()) {
    if (button->text() == answer) {
      button->click();
      return;
    }
  }
}

// The script finds its own directory through $0 and adds its arguments there as one line, joined
// by blanks.
FakeOpener::FakeOpener() : oldPath_(qgetenv("PATH")) {
  const QString script = dir_.filePath(QStringLiteral("xdg-open"));
  QFile file(script);
  if (file.open(QIODevice::WriteOnly)) {
    file.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/calls\"\n");
    // Closed before anyone can run it: the content has to be written out, and Linux does not
    // execute a file that is still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // The old PATH stays behind ours, because the script itself needs dirname.
  qputenv("PATH", dir_.path().toLocal8Bit() + ':' + oldPath_);
}

FakeOpener::~FakeOpener() {
  qputenv("PATH", oldPath_);
}

// The file first appears with the first call, so a missing file means no calls.
QStringList FakeOpener::calls() const {
  QFile file(dir_.filePath(QStringLiteral("calls")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The directory is never created, so programs of the system are not found either. The destructor
// brings the old PATH back.
void FakeOpener::removeFromPath() {
  qputenv("PATH", dir_.filePath(QStringLiteral("empty")).toLocal8Bit());
}

namespace {
// Never destroyed at exit: among the statics it would reach hooks that are already gone.
ClientContext *currentContext = nullptr;
}  // namespace

// Made on first use. The reference is good only until the next resetGatewayClient().
ClientContext &testContext() {
  if (!currentContext) currentContext = new ClientContext();
  return *currentContext;
}

// The old context ends completely before the new one begins. Whatever was built on the old one
// must be gone by then, so call this before setting up a test's objects.
void resetGatewayClient() {
  delete currentContext;
  currentContext = new ClientContext();
}

// The window must have been shown before, as windowHandle() is null until the native window
// exists.
void clickAsUser(QWidget *target) {
  QWidget *top = target->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    target->mapTo(top, target->rect().center()));
}

// The key goes to whichever widget has the focus in that window, not necessarily to the one passed
// in.
void keyAsUser(QWidget *windowWidget, Qt::Key key) {
  QTest::keyClick(windowWidget->window()->windowHandle(), key);
}

bool showWindow(AppDelegate &delegate) {
  delegate.window()->show();
  return QTest::qWaitForWindowExposed(delegate.window());
}

SheetDriver::SheetDriver(QWidget *window) : window_(window) {
  connect(&timer_, &QTimer::timeout, this, &SheetDriver::poll);
  timer_.start(20);
}

// Handles at most one sheet per tick. Message boxes are left to AlertAnswerer.
void SheetDriver::poll() {
  for (QDialog *dialog : window_->findChildren<QDialog *>()) {
    if (!dialog->isVisible() || qobject_cast<QMessageBox *>(dialog) || handled_.contains(dialog))
      continue;
    if (steps_.empty()) return;
    // A sheet other than the expected one is left open and the script waits. flowTrace() then
    // shows both the open sheet and the step still due.
    if (QString::fromLatin1(dialog->metaObject()->className()) != steps_.front().first) return;
    seen << steps_.front().first;
    auto step = std::move(steps_.front().second);
    // The step is removed and the sheet marked before the step runs. A step may open an alert with
    // its own event loop, in which this timer fires again and would otherwise answer the same
    // sheet twice.
    steps_.pop_front();
    // A later sheet may be made at the address of one handled and deleted before it.
    handled_.insert(dialog);
    connect(dialog, &QObject::destroyed, this, [this, dialog] { handled_.remove(dialog); });
    step(dialog);
    return;
  }
}

// Lists visible message boxes on the window as well, which poll() passes over.
QStringList SheetDriver::openSheets() const {
  QStringList open;
  for (QDialog *dialog : window_->findChildren<QDialog *>()) {
    if (dialog->isVisible()) open << QString::fromLatin1(dialog->metaObject()->className());
  }
  return open;
}

QStringList SheetDriver::expected() const {
  QStringList names;
  for (const auto &step : steps_) names << step.first;
  return names;
}

// Only queues the steps; the caller starts the flow. The gateway is captured by reference and must
// outlive the driver's steps, while the path is copied.
void expectWholeApplication(SheetDriver &sheets, const DevGatewayProcess &gateway,
                            const QString &pfxPath) {
  sheets.expect("UserAgreementWindowController", [](QDialog *d) {
    // The cast relies on poll(), which runs a step only for a dialog of the class named with it.
    auto *sheet = static_cast<UserAgreementWindowController *>(d);
    sheet->chkAgree()->click();
    sheet->btnNextStep()->click();
  });
  sheets.expect("QORBirthdayWindow", [&gateway](QDialog *d) {
    auto *sheet = static_cast<QORBirthdayWindow *>(d);
    sheet->txtPIN()->setText(gateway.demoPin());
    sheet->txtBirthday()->setDate(QDate::fromString(gateway.demoBirthday(), "yyyyMMdd"));
    sheet->btnOKOnClick();
  });
  sheets.expect("SavePfxWindowController", [pfxPath](QDialog *d) {
    auto *sheet = static_cast<SavePfxWindowController *>(d);
    // Written straight into the label, so no file chooser has to be operated.
    sheet->lblPfxFilePath()->setText(pfxPath);
    sheet->txtPfxPwd()->setText(kDemoPfxPassword);
    sheet->txtPfxPwdCfm()->setText(kDemoPfxPassword);
    sheet->btnOKOnClick();
  });
  sheets.expect("LoadPfxWindowController",
                [](QDialog *d) { static_cast<LoadPfxWindowController *>(d)->btnCancelOnClick(); });
}

QStringList flowTrace(const SheetDriver &sheets, const AlertAnswerer &alerts,
                      const DevGatewayProcess &gateway, const LogCapture &clientLog) {
  QStringList trace{QStringLiteral("sheets answered: ") + sheets.seen.join(u", "),
                    QStringLiteral("sheets open: ") + sheets.openSheets().join(u", "),
                    QStringLiteral("sheets still expected: ") + sheets.expected().join(u", ")};
  for (const QString &alert : alerts.alerts()) trace << QStringLiteral("alert: ") + alert;
  // Long lines carry ciphertext: their start tells which step it was.
  for (const QString &line : clientLog.timedLines())
    trace << QStringLiteral("client: ") + line.left(110);
  for (const QByteArray &line : gateway.serverLog().split('\n'))
    trace << QStringLiteral("gateway: ") + QString::fromUtf8(line);
  return trace;
}
