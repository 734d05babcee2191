// Draws the window's artwork: images/header.png and images/btnBK.png.
// Rebuild and run with the offscreen platform when the artwork changes:
//   c++ -std=c++20 -fPIC drawImages.cpp $(pkg-config --cflags --libs Qt6Gui) -o drawImages
//   QT_QPA_PLATFORM=offscreen ./drawImages <resources/images>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
// Layers are painted back to front, so the order of the calls matters: a later shape covers what
// lies under it.
QImage header() {
  QImage image(1200, 90, QImage::Format_ARGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, image.width(), 0);
  sky.setColorAt(0, QColor(0x14, 0x2b, 0x47));
  sky.setColorAt(1, QColor(0x2f, 0x6f, 0xa3));
  p.fillRect(image.rect(), sky);
  // A shield with a key hole: the certificate.
  QPainterPath shield;
  // The outline is symmetric about x = 45: its corners lie 27 to either side, at 72 and 18, and
  // the two curves meet in the point at (45, 78).
  shield.moveTo(45, 14);
  shield.lineTo(72, 24);
  shield.cubicTo(72, 52, 62, 68, 45, 78);
  shield.cubicTo(28, 68, 18, 52, 18, 24);
  shield.closeSubpath();
  p.fillPath(shield, QColor(0xf1, 0xc4, 0x0f));
  // This is the colour the sky starts with on the left, so the hole looks cut through the shield.
  p.setBrush(QColor(0x14, 0x2b, 0x47));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(45, 40), 7, 7);
  // The slot begins at y = 42, inside the circle, which reaches down to 47, so the two join
  // without a gap.
  p.drawRect(QRectF(42, 42, 6, 18));
  // Light arcs to the right.
  p.setPen(QPen(QColor(255, 255, 255, 40), 2));
  // The key hole's brush is still set; without this the circles would come out as filled discs.
  p.setBrush(Qt::NoBrush);
  // The radii run 60, 105 and so on up to 375. Even the smallest exceeds the 45 pixels above and
  // below the centre, so the image edge cuts the circles into arcs.
  for (int r = 60; r < 400; r += 45) p.drawEllipse(QPointF(1150, 45), r, r);
  p.setPen(Qt::white);
  QFont title(QStringLiteral("Noto Sans CJK TC"), 22, QFont::Bold);
  p.setFont(title);
  p.drawText(QRect(92, 10, 700, 44), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("VARO 個人憑證管理"));
  QFont sub(QStringLiteral("Noto Sans CJK TC"), 11);
  p.setFont(sub);
  p.setPen(QColor(0xdd, 0xe7, 0xf0));
  p.drawText(QRect(94, 52, 700, 26), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("申請、更新、檢視與安裝您的個人憑證"));
  return image;
}

QImage buttonBackground() {
  QImage image(320, 88, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, and the corners outside the rounded shape are not painted
  // later.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient face(0, 0, 0, image.height());
  face.setColorAt(0, QColor(0x3d, 0x8b, 0xd0));
  face.setColorAt(1, QColor(0x1c, 0x5a, 0x94));
  p.setBrush(face);
  p.setPen(QPen(QColor(0x9c, 0xc9, 0xef), 2));
  // A pen 2 wide reaches 1 to each side of the outline, so the inset of 1 keeps the whole border
  // inside the image.
  p.drawRoundedRect(QRectF(1, 1, image.width() - 2, image.height() - 2), 14, 14);
  return image;
}
}  // namespace

int main(int argc, char *argv[]) {
  // Fonts and text drawing need a QGuiApplication, so it comes before the first picture.
  QGuiApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  const bool ok = header().save(folder + QStringLiteral("/header.png")) &&
                  buttonBackground().save(folder + QStringLiteral("/btnBK.png"));
  return ok ? 0 : 1;
}
