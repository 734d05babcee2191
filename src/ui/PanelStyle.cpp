#include "ui/PanelStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOption>

namespace {
// Shades of the window colour that match the stock frame: a faintly darker inside and a
// light grey edge.
constexpr int kInsideDarker = 102;
constexpr int kEdgeDarker = 112;
constexpr int kTopMargin = 3;
// The desktop style's button: a light top fading to the button colour, a grey edge, darker when
// pressed, the highlight colour around the focused or default button.
constexpr int kTopLighter = 124;
constexpr int kPressedDarker = 110;
constexpr int kHoverLighter = 104;
constexpr int kEdgeOfWindowDarker = 140;
constexpr int kDefaultEdgeDarker = 130;
constexpr int kInnerFocusLighter = 150;
constexpr int kFocusEdgeDarker = 125;

// A rectangle's edge without its four corner pixels, which reads as a slight rounding.
void drawEdge(QPainter *painter, const QRect &frame) {
  const int l = frame.left(), t = frame.top(), r = frame.right(), b = frame.bottom();
  painter->drawLine(l + 1, t, r - 1, t);
  painter->drawLine(l + 1, b, r - 1, b);
  painter->drawLine(l, t + 1, l, b - 1);
  painter->drawLine(r, t + 1, r, b - 1);
}
}  // namespace

void PanelStyle::install() {
  if (qobject_cast<PanelStyle *>(QApplication::style())) return;
  QApplication::setStyle(new PanelStyle());
}

void PanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                               QPainter *painter, const QWidget *widget) const {
  switch (element) {
    case PE_FrameGroupBox:
      drawGroupFrame(option, painter, widget);
      return;
    case PE_PanelButtonCommand:
      drawButtonPanel(option, painter);
      return;
    case PE_PanelLineEdit:
      drawLineEditPanel(option, painter);
      return;
    default:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

void PanelStyle::drawGroupFrame(const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const {
  // The frame starts below the title, where the stock one does.
  int top = kTopMargin;
  const auto *box = qobject_cast<const QGroupBox *>(widget);
  if (!box || box->isCheckable() || !box->title().isEmpty()) {
    top += qMax(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                option->fontMetrics.height());
  }
  const QColor window = option->palette.color(QPalette::Window);
  const QRect frame = option->rect.adjusted(0, top, -1, -1);
  painter->save();
  painter->fillRect(frame.adjusted(1, 1, 0, 0), window.darker(kInsideDarker));
  painter->setPen(window.darker(kEdgeDarker));
  drawEdge(painter, frame);
  painter->restore();
}

void PanelStyle::drawButtonPanel(const QStyleOption *option, QPainter *painter) {
  const QPalette &palette = option->palette;
  const State state = option->state;
  const bool enabled = state & State_Enabled;
  const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
  const bool isDefault = button && (button->features & QStyleOptionButton::DefaultButton);
  QColor fill = palette.color(QPalette::Button);
  if (state & (State_Sunken | State_On)) {
    fill = fill.darker(kPressedDarker);
  } else if (enabled && (state & State_MouseOver)) {
    fill = fill.lighter(kHoverLighter);
  }
  const QRect frame = option->rect.adjusted(0, 0, -1, -1);
  painter->save();
  QLinearGradient shade(frame.topLeft(), frame.bottomLeft());
  shade.setColorAt(0, fill.lighter(kTopLighter));
  shade.setColorAt(1, fill);
  painter->fillRect(frame.adjusted(1, 1, 0, 0), shade);
  const QColor highlight = palette.color(QPalette::Highlight);
  // Shown once the keyboard has moved the focus, as the desktop style does.
  const bool focused = enabled && (state & State_HasFocus) && (state & State_KeyboardFocusChange);
  QColor edge = palette.color(QPalette::Window).darker(kEdgeOfWindowDarker);
  if (focused || (enabled && isDefault))
    edge = focused ? highlight : highlight.darker(kDefaultEdgeDarker);
  painter->setPen(edge);
  drawEdge(painter, frame);
  if (focused) {  // a second, lighter ring inside: the focus reads at a glance
    painter->setPen(highlight.lighter(kInnerFocusLighter));
    drawEdge(painter, frame.adjusted(1, 1, -1, -1));
  }
  painter->restore();
}

void PanelStyle::drawLineEditPanel(const QStyleOption *option, QPainter *painter) {
  const QPalette &palette = option->palette;
  const QRect frame = option->rect.adjusted(0, 0, -1, -1);
  const bool focused = option->state & State_HasFocus;
  painter->save();
  painter->fillRect(frame.adjusted(1, 1, 0, 0), palette.brush(QPalette::Base));
  painter->setPen(focused ? palette.color(QPalette::Highlight).darker(kFocusEdgeDarker)
                          : palette.color(QPalette::Window).darker(kEdgeOfWindowDarker));
  drawEdge(painter, frame);
  if (focused) {
    painter->setPen(palette.color(QPalette::Highlight).lighter(kInnerFocusLighter));
    drawEdge(painter, frame.adjusted(1, 1, -1, -1));
  }
  painter->restore();
}
