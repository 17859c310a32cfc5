#include "ui/widgets/glyph_button.h"

#include <QEnterEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "ui/widgets/icon_font.h"
#include "ui/widgets/reading_direction.h"

namespace tressel::ui {
namespace {

enum class Look { kRest = 0, kHover = 1, kPressed = 2 };

constexpr int kFrameWidth = 2;
// Opacities (of 255) of the button-text colour, by look.
constexpr std::array<int, 3> kBodyOpacity = {10, 20, 30};
constexpr std::array<int, 3> kFrameOpacity = {70, 100, 150};
constexpr int kGlyphOpacityAtRest = 200;
constexpr int kGlyphOpacityHovered = 255;
constexpr char32_t kFirstGlyph = 0xF000;
// The glyph's em size as a share of the glyph square's side.
constexpr double kGlyphScale = 0.9;
// Clear pixels between the caption's room and the frame, and the glyph's ink.
constexpr int kCaptionGap = 2;

QColor withOpacity(QColor color, int opacity) {
  color.setAlpha(opacity);
  return color;
}

}  // namespace

GlyphButton::GlyphButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAutoRepeat(false);
}

void GlyphButton::setGlyphNumber(int number) {
  m_glyphNumber = number;
  update();
}

void GlyphButton::setGlyphColor(const QColor& color) {
  m_glyphColor = color;
  update();
}

QSize GlyphButton::sizeHint() const {
  return {147, 57};
}

void GlyphButton::enterEvent(QEnterEvent* event) {
  m_hovered = true;
  update();
  QAbstractButton::enterEvent(event);
}

void GlyphButton::leaveEvent(QEvent* event) {
  m_hovered = false;
  update();
  QAbstractButton::leaveEvent(event);
}

QFont GlyphButton::glyphFont() const {
  QFont font(iconFontFamily());
  font.setPixelSize(std::max(1, static_cast<int>(glyphSquare().height() * kGlyphScale)));
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

QString GlyphButton::glyph() const {
  const char32_t code_point = kFirstGlyph + static_cast<char32_t>(m_glyphNumber);
  return QString::fromUcs4(&code_point, 1);
}

QRect GlyphButton::glyphSquare() const {
  // The square sits at the end where reading starts, inset by the frame.
  const QRect whole = rect();
  const int cut = std::min(whole.width(), whole.height());
  const int cut_left =
      layoutDirection() == Qt::RightToLeft ? whole.right() - cut + 1 : whole.left();
  const int cut_top = whole.top() + (whole.height() - cut) / 2;
  return {cut_left + kFrameWidth, cut_top + kFrameWidth, cut - 2 * kFrameWidth,
          cut - 2 * kFrameWidth};
}

QRect GlyphButton::captionRect() const {
  // The glyph is centred in its square by its advance; most glyphs are narrower
  // than the square, and a long English caption ("Clean Destination" cannot
  // wrap) needs the room they leave.
  const QRect square = glyphSquare();
  const QFontMetricsF metrics(glyphFont());
  const QString character = glyph();
  const double pen = square.left() + (square.width() - metrics.horizontalAdvance(character)) / 2;
  const QRectF ink = metrics.boundingRect(character).translated(pen, 0);
  const QRect body = rect().adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);
  if (layoutDirection() == Qt::RightToLeft) {
    const int left = body.left() + kCaptionGap;
    const int end = static_cast<int>(std::floor(ink.left())) - kCaptionGap;
    return {left, body.top(), std::max(0, end - left), body.height()};
  }
  const int left = static_cast<int>(std::ceil(ink.right())) + kCaptionGap;
  const int end = body.right() + 1 - kCaptionGap;
  return {left, body.top(), std::max(0, end - left), body.height()};
}

void GlyphButton::paintEvent(QPaintEvent* /*event*/) {
  const Look look = isDown() ? Look::kPressed : (m_hovered ? Look::kHover : Look::kRest);
  const auto index = static_cast<std::size_t>(look);
  const QColor text_color = palette().color(QPalette::ButtonText);
  const QRect whole = rect();

  QPainter painter(this);

  // Body inside the frame, frame as a ring around it: neither tints the other, the
  // window's background shows through both.
  const QRect body = whole.adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);
  painter.fillRect(body, withOpacity(text_color, kBodyOpacity[index]));
  const QColor frame = withOpacity(text_color, kFrameOpacity[index]);
  painter.fillRect(QRect(whole.left(), whole.top(), whole.width(), kFrameWidth), frame);
  painter.fillRect(
      QRect(whole.left(), whole.bottom() - kFrameWidth + 1, whole.width(), kFrameWidth), frame);
  painter.fillRect(QRect(whole.left(), body.top(), kFrameWidth, body.height()), frame);
  painter.fillRect(QRect(whole.right() - kFrameWidth + 1, body.top(), kFrameWidth, body.height()),
                   frame);

  QColor glyph_color;
  switch (look) {
    case Look::kRest:
      glyph_color = withOpacity(m_glyphColor, kGlyphOpacityAtRest);
      break;
    case Look::kHover:
      glyph_color = withOpacity(m_glyphColor, kGlyphOpacityHovered);
      break;
    case Look::kPressed:
      glyph_color = QColor(255, 255, 255);
      break;
  }
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(glyphFont());
  painter.setPen(glyph_color);
  painter.drawText(glyphSquare(), Qt::AlignCenter, glyph());

  // A caption that mixes scripts reads in the window's direction, not in that of
  // its first letter.
  painter.setFont(font());
  painter.setPen(text_color);
  painter.drawText(captionRect(),
                   Qt::AlignCenter | Qt::TextWordWrap |
                       forcedDirectionFlag(paragraphDirection(text(), layoutDirection())),
                   text());
}

}  // namespace tressel::ui
