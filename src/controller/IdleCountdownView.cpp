/*
 * Holds one count-down overlay and moves it with the user's attention: show finds the attended
 * window, drops an overlay left on another one and refreshes the text.
 */
#include "controller/IdleCountdownView.h"

#include <QApplication>
#include <QWidget>

#include "controller/VAROMask.h"

namespace {
QWidget *attendedWindow() {
  if (QWidget *modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}
}  // namespace

IdleCountdownView::IdleCountdownView(QWidget *mainWindow, QObject *parent)
    : QObject(parent), mainWindow_(mainWindow) {}

void IdleCountdownView::show(const QString &text) {
  QWidget *window = attendedWindow();
  if (!window || window == mainWindow_) {
    hide();
    return;
  }
  if (overlay_ && overlay_->parentWidget() != window) hide();
  if (!overlay_) overlay_ = new VAROMask(window);
  overlay_->showIdle(text);
}

void IdleCountdownView::hide() {
  // Deletion waits for the event loop, so the pointer is cleared here for show to build a new
  // overlay at once.
  if (overlay_) overlay_->deleteLater();
  overlay_ = nullptr;
}

QWidget *IdleCountdownView::shownOn() const {
  return overlay_ && overlay_->isVisible() ? overlay_->parentWidget() : nullptr;
}
