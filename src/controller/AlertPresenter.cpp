#include "controller/AlertPresenter.h"

#include <QMainWindow>

#include "ui/VAROMask.h"
#include "ui/WaitingAlert.h"

int AlertPresenter::runAlert(const QString &title, const QString &message,
                             const QStringList &buttons) {
  WaitingAlert alert(title, message);
  for (const QString &button : buttons) alert.addButtonWithTitle(button);
  ++alertDepth_;
  const int code = alert.runModalSheetForWindow(window_);
  --alertDepth_;
  return code;
}

VAROMask *AlertPresenter::ensureMask() {
  if (!mask_) mask_ = new VAROMask(window_->centralWidget());
  return mask_;
}

void AlertPresenter::showMask(const std::optional<QString> &prompt) {
  ensureMask()->showWithPrompt(prompt);
}

void AlertPresenter::showIdle(const QString &prompt) {
  ensureMask()->showIdle(prompt);
}

void AlertPresenter::hideMask() {
  if (mask_) mask_->hide();
}

bool AlertPresenter::busyShowing() const {
  return mask_ && mask_->isVisible() && !mask_->idleMode();
}

bool AlertPresenter::idleShowing() const {
  return mask_ && mask_->idleMode();
}
