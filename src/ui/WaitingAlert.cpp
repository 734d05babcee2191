/*
 * Shows a message box and holds the caller in a nested event loop until the box finishes, then
 * returns 1000 plus the pressed button's position. Positions follow the order of the
 * addButtonWithTitle() calls, so titles have to be added before either run method.
 */
#include "ui/WaitingAlert.h"

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <memory>

namespace {
const char *const kPositionProperty = "alertPosition";

QWidget *mainWindow() {
  for (QWidget *widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow *>(widget) && widget->isVisible()) return widget;
  }
  return nullptr;
}
}  // namespace

WaitingAlert::WaitingAlert(const QString &headline, const QString &body)
    : headline_(headline), body_(body) {}

void WaitingAlert::addButtonWithTitle(const QString &title) {
  buttonTitles_.append(title);
}

int WaitingAlert::runModalSheetForWindow(QWidget *window) {
  auto alert = std::make_unique<QMessageBox>(window);
  alert->setObjectName(QStringLiteral("waitingAlert"));
  alert->setIcon(QMessageBox::Information);
  alert->setWindowTitle(headline_);
  alert->setText(headline_);
  alert->setInformativeText(body_);
  for (qsizetype i = 0; i < buttonTitles_.size(); ++i) {
    // The first button confirms; any other one is what Escape presses.
    const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
    QPushButton *button = alert->addButton(buttonTitles_.at(i), role);
    // The position travels with the button, so the finished handler can read it from
    // clickedButton().
    button->setProperty(kPositionProperty, int(i));
    if (i == 0) alert->setDefaultButton(button);
  }

  QEventLoop loop;
  // Closing the alert's window counts as its last button (the one Escape presses).
  const int lastPosition = std::max(0, int(buttonTitles_.size()) - 1);
  QMessageBox *box = alert.get();
  QObject::connect(box, &QDialog::finished, &loop, [&loop, box, lastPosition](int) {
    const QAbstractButton *pressed = box->clickedButton();
    // With two buttons, pressing the second leaves the loop with 1000 + 1 = 1001.
    loop.exit(kFirstButton +
              (pressed ? pressed->property(kPositionProperty).toInt() : lastPosition));
  });
  // Without a window there is no single one to block, so the whole application is blocked.
  alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  // open() returns at once; the loop below does the waiting.
  alert->open();
  const int code = loop.exec(QEventLoop::DialogExec);
  alert->hide();
  return code;
}

int WaitingAlert::runModalSheet() {
  return runModalSheetForWindow(mainWindow());
}
