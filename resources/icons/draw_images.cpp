// Draws the About window's emblem and the program icon once; the PNGs are kept in
// resources/. Build: c++ -std=c++20 -fPIC draw_images.cpp $(pkg-config --cflags --libs Qt6Gui)
// and run with the resources folder as argument.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// A folder outline with its tab, its box `r`.
QPainterPath Folder(const QRectF& r) {
  const double tab_w = r.width() * 0.42;
  const double tab_h = r.height() * 0.22;
  QPainterPath path;
  path.moveTo(r.left(), r.top() + tab_h);
  path.lineTo(r.left(), r.bottom());
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.right(), r.top() + tab_h);
  path.lineTo(r.left() + tab_w + tab_h * 0.8, r.top() + tab_h);
  path.lineTo(r.left() + tab_w, r.top());
  path.lineTo(r.left(), r.top());
  path.closeSubpath();
  return path;
}

// Three folders joined like a tree in a `side` × `side` square: one at the top left,
// a line from it branching to two folders below on the right.
void DrawTree(QPainter& p, double side, const QColor& colour, double pen) {
  const double s = side / 80.0;
  p.setPen(QPen(colour, pen * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(Folder(QRectF(6 * s, 6 * s, 30 * s, 22 * s)));
  p.drawPath(Folder(QRectF(42 * s, 30 * s, 30 * s, 20 * s)));
  p.drawPath(Folder(QRectF(42 * s, 56 * s, 30 * s, 20 * s)));
  QPainterPath branch;
  branch.moveTo(16 * s, 28 * s);
  branch.lineTo(16 * s, 66 * s);
  branch.lineTo(42 * s, 66 * s);
  branch.moveTo(16 * s, 40 * s);
  branch.lineTo(42 * s, 40 * s);
  p.drawPath(branch);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  const QColor orange(255, 140, 0);

  QImage emblem(80, 80, QImage::Format_ARGB32);
  emblem.fill(Qt::transparent);
  {
    QPainter p(&emblem);
    p.setRenderHint(QPainter::Antialiasing);
    DrawTree(p, 80, orange, 3.0);
  }
  emblem.save(folder + "/about_emblem.png");

  for (const int side : {48, 256}) {
    QImage icon(side, side, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = side / 80.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 246, 238));
    p.drawRoundedRect(QRectF(1 * s, 1 * s, 78 * s, 78 * s), 12 * s, 12 * s);
    DrawTree(p, side, orange.darker(110), 4.0);
    p.end();
    icon.save(folder + QStringLiteral("/tressel_%1.png").arg(side));
  }
  return 0;
}
