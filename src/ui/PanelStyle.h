#pragma once

#include <QProxyStyle>

// The desktop's style with group frames, button and line-edit panels drawn in code, from solid
// fills and lines. The stock group frame is an image, and the first image a process reads makes
// Qt load every image-format plugin it has; the stock panels are antialiased rounded paths, the
// button's with a gradient, which cost the window's first paint more than all its text. The
// looks stay those of the desktop style: same colours, states and focus ring, corners left out.
class PanelStyle : public QProxyStyle {
  Q_OBJECT
 public:
  // Makes it the application's style, once.
  static void install();

  void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;

 private:
  void drawGroupFrame(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
  static void drawButtonPanel(const QStyleOption *option, QPainter *painter);
  static void drawLineEditPanel(const QStyleOption *option, QPainter *painter);
};
