#pragma once

#include <QProxyStyle>

// The desktop's style with group frames drawn in code. The stock frame is an image, and the
// first image a process reads makes Qt load every image-format plugin it has: the main window's
// two group frames did that before its first paint, for two light rectangles.
class GroupFrameStyle : public QProxyStyle {
  Q_OBJECT
 public:
  // Makes it the application's style, once.
  static void install();

  void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};
