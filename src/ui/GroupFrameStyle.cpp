#include "ui/GroupFrameStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QStyleOption>

namespace {
// Shades of the window colour that match the stock frame: a faintly darker inside and a
// light grey edge.
constexpr int kInsideDarker = 102;
constexpr int kEdgeDarker = 112;
constexpr int kTopMargin = 3;
}  // namespace

void GroupFrameStyle::install() {
  if (qobject_cast<GroupFrameStyle *>(QApplication::style())) return;
  QApplication::setStyle(new GroupFrameStyle());
}

void GroupFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                    QPainter *painter, const QWidget *widget) const {
  if (element != PE_FrameGroupBox) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // The frame starts below the title, where the stock one does.
  int top = kTopMargin;
  const auto *box = qobject_cast<const QGroupBox *>(widget);
  if (!box || box->isCheckable() || !box->title().isEmpty()) {
    top += qMax(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                option->fontMetrics.height());
  }
  const QColor window = option->palette.color(QPalette::Window);
  const QRect frame = option->rect.adjusted(0, top, -1, -1);
  // Solid fills and lines only: an antialiased path over the whole area costs more than the
  // image did. The corner pixels are left out, which reads as a slight rounding.
  painter->save();
  painter->fillRect(frame.adjusted(1, 1, 0, 0), window.darker(kInsideDarker));
  painter->setPen(window.darker(kEdgeDarker));
  const int l = frame.left(), t = frame.top(), r = frame.right(), b = frame.bottom();
  painter->drawLine(l + 1, t, r - 1, t);
  painter->drawLine(l + 1, b, r - 1, b);
  painter->drawLine(l, t + 1, l, b - 1);
  painter->drawLine(r, t + 1, r, b - 1);
  painter->restore();
}
