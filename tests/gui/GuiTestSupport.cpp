#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>

AlertAnswerer::AlertAnswerer(QStringList *events) : events_(events) {
  connect(&timer_, &QTimer::timeout, this, &AlertAnswerer::poll);
  timer_.start(20);
}

QStringList AlertAnswerer::bodies() const {
  QStringList out;
  for (const QString &alert : alerts_) out << alert.section(u'|', 1);
  return out;
}

void AlertAnswerer::poll() {
  auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
  if (!box || !box->isVisible()) return;
  const QString entry = box->text() + u'|' + box->informativeText();
  alerts_ << entry;
  if (events_) events_->append(QStringLiteral("alert:") + box->informativeText());
  const QString answer = script_.isEmpty() ? QStringLiteral("好") : script_.takeFirst();
  for (QAbstractButton *button : box->buttons()) {
    if (button->text() == answer) {
      button->click();
      return;
    }
  }
}

FakeOpener::FakeOpener() : oldPath_(qgetenv("PATH")) {
  const QString script = dir_.filePath(QStringLiteral("xdg-open"));
  QFile file(script);
  if (file.open(QIODevice::WriteOnly)) {
    file.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/calls\"\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  qputenv("PATH", dir_.path().toLocal8Bit() + ':' + oldPath_);
}

FakeOpener::~FakeOpener() {
  qputenv("PATH", oldPath_);
}

QStringList FakeOpener::calls() const {
  QFile file(dir_.filePath(QStringLiteral("calls")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void FakeOpener::removeFromPath() {
  qputenv("PATH", dir_.filePath(QStringLiteral("empty")).toLocal8Bit());
}

namespace {
// Never destroyed at exit: among the statics it would reach hooks that are already gone.
ClientContext *currentContext = nullptr;
}  // namespace

ClientContext &testContext() {
  if (!currentContext) currentContext = new ClientContext();
  return *currentContext;
}

void resetGatewayClient() {
  delete currentContext;
  currentContext = new ClientContext();
}

void clickAsUser(QWidget *target) {
  QWidget *top = target->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    target->mapTo(top, target->rect().center()));
}

void keyAsUser(QWidget *windowWidget, Qt::Key key) {
  QTest::keyClick(windowWidget->window()->windowHandle(), key);
}

bool showWindow(AppDelegate &delegate) {
  delegate.window()->show();
  return QTest::qWaitForWindowExposed(delegate.window());
}
