#include "ui/VAROMask.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>

namespace {
constexpr int kPromptHeight = 20;
constexpr int kPromptPointSize = 14;
constexpr int kBarWidth = 150;
constexpr int kBarHeight = 16;
constexpr int kBarGap = 8;
const QColor kVeil(255, 255, 255, 204);  // white at 0.8
const QString kBusyName = QStringLiteral("處理中，請稍候");
}  // namespace

VAROMask::VAROMask(QWidget *parent) : QWidget(parent) {
  setGeometry(QRect());
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_NoMousePropagation);
  setAccessibleName(kBusyName);
  QWidget::hide();
  // Keep covering the window when it changes size.
  if (parent) parent->installEventFilter(this);
}

void VAROMask::show() {
  showWithPrompt(QString());
}

void VAROMask::showWithPrompt(const std::optional<QString> &prompt) {
  setGeometry(parentWidget() ? parentWidget()->rect() : QRect());
  if (!lblPrompt_) createPrompt();
  lblPrompt_->setText(prompt.value_or(QString()));
  // What a screen reader says of the overlay and of its message is the message itself.
  lblPrompt_->setAccessibleName(lblPrompt_->text());
  setAccessibleName(lblPrompt_->text().isEmpty() ? kBusyName : lblPrompt_->text());
  lblPrompt_->setVisible(!lblPrompt_->text().isEmpty());
  if (!progressBar_) createProgressBar();
  progressBar_->setVisible(true);
  raise();
  QWidget::show();
  setFocus(Qt::OtherFocusReason);
  idleMode_ = false;
}

void VAROMask::showIdle(const QString &prompt) {
  showWithPrompt(prompt);
  progressBar_->setVisible(false);
  lblPrompt_->setVisible(true);
  idleMode_ = true;
}

void VAROMask::hide() {
  idleMode_ = false;
  QWidget::hide();
}

// Laid out once from the overlay's size at creation, centred: the bar above the prompt.
void VAROMask::createPrompt() {
  lblPrompt_ = new QLabel(this);
  lblPrompt_->setObjectName(QStringLiteral("lblPrompt"));
  lblPrompt_->setGeometry(0, height() / 2 - kPromptHeight, width(), kPromptHeight);
  QFont font = lblPrompt_->font();
  font.setPointSize(kPromptPointSize);
  lblPrompt_->setFont(font);
  lblPrompt_->setAlignment(Qt::AlignCenter);
  // Black text straight on the veil: an opaque strip of its own would run across the whole
  // window and show beside every dialog opened over the overlay.
  lblPrompt_->setAutoFillBackground(false);
  QPalette palette = lblPrompt_->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  lblPrompt_->setPalette(palette);
  lblPrompt_->setTextInteractionFlags(Qt::NoTextInteraction);
}

void VAROMask::createProgressBar() {
  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName(QStringLiteral("progressBar"));
  progressBar_->setGeometry((width() - kBarWidth) / 2,
                            height() / 2 - kPromptHeight - kBarGap - kBarHeight, kBarWidth,
                            kBarHeight);
  progressBar_->setRange(0, 0);  // indeterminate: the style animates it
  progressBar_->setTextVisible(false);
  progressBar_->setAccessibleName(QStringLiteral("處理進度"));
}

void VAROMask::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), kVeil);
}

void VAROMask::mousePressEvent(QMouseEvent *event) {
  event->accept();
}
void VAROMask::mouseReleaseEvent(QMouseEvent *event) {
  event->accept();
}
void VAROMask::mouseDoubleClickEvent(QMouseEvent *event) {
  event->accept();
}
void VAROMask::keyPressEvent(QKeyEvent *event) {
  event->accept();
}
void VAROMask::keyReleaseEvent(QKeyEvent *event) {
  event->accept();
}

// Tab and back-tab must not move the focus to a control below the overlay.
bool VAROMask::focusNextPrevChild(bool) {
  return true;
}

bool VAROMask::eventFilter(QObject *watched, QEvent *event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
    setGeometry(parentWidget()->rect());
  }
  return QWidget::eventFilter(watched, event);
}
