#pragma once

#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;

// The overlay laid over the whole window while a long operation runs (busy form: prompt and an
// indeterminate bar) or while the idle count-down shows (idle form: prompt only). It swallows
// mouse presses and key strokes so that nothing below it can be used meanwhile.
class VAROMask : public QWidget {
  Q_OBJECT
 public:
  explicit VAROMask(QWidget *parent = nullptr);

  void show();
  void showWithPrompt(const std::optional<QString> &prompt);
  void showIdle(const QString &prompt);
  void hide();

  bool idleMode() const { return idleMode_; }
  QLabel *lblPrompt() const { return lblPrompt_; }
  QProgressBar *progressBar() const { return progressBar_; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void createPrompt();
  void createProgressBar();

  bool idleMode_ = false;
  QLabel *lblPrompt_ = nullptr;
  QProgressBar *progressBar_ = nullptr;
};
