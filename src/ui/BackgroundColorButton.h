#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>

// A push button that draws a background image behind its title while it is enabled and not
// pressed; otherwise it is a standard button.
class BackgroundColorButton : public QPushButton {
  Q_OBJECT
 public:
  explicit BackgroundColorButton(QWidget *parent = nullptr);

  // Stored for callers; the title colour comes from the palette (UserInterfaceUtility).
  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor &color) { textColor_ = color; }
  QPixmap backImage() const { return backImage_; }
  void setBackImage(const QPixmap &image);

  // True when the next paint draws the background image.
  bool drawsBackImage() const;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QColor textColor_;
  QPixmap backImage_;
};
