#include "controller/WaitingAlert.h"

#include <QApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <memory>

namespace {
const char *const kPositionProperty = "alertPosition";
// Room beside the headline in a title bar (buttons, margins) and the bounds of an alert.
constexpr int kTitleBarExtra = 160;
constexpr int kMinimumWidth = 360;
constexpr int kMaximumWidth = 640;

// A message box is only as wide as its buttons need, which cuts its title short; this makes
// it as wide as its headline and longest line, within bounds (longer lines wrap).
void sizeToText(QMessageBox *alert, const QString &headline, const QString &body) {
  const QFontMetrics metrics(alert->font());
  int widest = metrics.horizontalAdvance(headline) + kTitleBarExtra;
  for (const QString &line : body.split(u'\n')) {
    widest = std::max(widest, metrics.horizontalAdvance(line));
  }
  widest = std::clamp(widest, kMinimumWidth, kMaximumWidth);
  if (auto *grid = qobject_cast<QGridLayout *>(alert->layout())) {
    grid->addItem(new QSpacerItem(widest, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
}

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
  sizeToText(alert.get(), headline_, body_);
  for (qsizetype i = 0; i < buttonTitles_.size(); ++i) {
    // The first button confirms; any other one is what Escape presses.
    const auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
    QPushButton *button = alert->addButton(buttonTitles_.at(i), role);
    button->setProperty(kPositionProperty, int(i));
    if (i == 0) alert->setDefaultButton(button);
  }

  QEventLoop loop;
  // Closing the alert's window counts as its last button (the one Escape presses).
  const int lastPosition = std::max(0, int(buttonTitles_.size()) - 1);
  QMessageBox *box = alert.get();
  QObject::connect(box, &QDialog::finished, &loop, [&loop, box, lastPosition](int) {
    const QAbstractButton *pressed = box->clickedButton();
    loop.exit(kFirstButton +
              (pressed ? pressed->property(kPositionProperty).toInt() : lastPosition));
  });
  alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  alert->open();
  const int code = loop.exec(QEventLoop::DialogExec);
  alert->hide();
  return code;
}

int WaitingAlert::runModalSheet() {
  return runModalSheetForWindow(mainWindow());
}
