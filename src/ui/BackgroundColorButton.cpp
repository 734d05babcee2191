/*
 * Paints a push button with an image between the style's bevel and its label, or leaves the
 * painting to QPushButton when drawsBackImage says no.
 */
#include "ui/BackgroundColorButton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

BackgroundColorButton::BackgroundColorButton(QWidget *parent) : QPushButton(parent) {}

void BackgroundColorButton::setBackImage(const QPixmap &image) {
  backImage_ = image;
  update();
}

bool BackgroundColorButton::drawsBackImage() const {
  return !backImage_.isNull() && !isDown() && isEnabled();
}

void BackgroundColorButton::paintEvent(QPaintEvent *event) {
  if (!drawsBackImage()) {
    QPushButton::paintEvent(event);
    return;
  }
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // The bevel goes first and the label last; otherwise the image, stretched over the whole button,
  // would cover the title.
  painter.drawControl(QStyle::CE_PushButtonBevel, option);
  painter.drawPixmap(rect(), backImage_);
  painter.drawControl(QStyle::CE_PushButtonLabel, option);
}
