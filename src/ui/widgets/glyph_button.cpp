#include "ui/widgets/glyph_button.h"

#include <QEnterEvent>
#include <QFont>
#include <QPainter>
#include <algorithm>
#include <array>

#include "ui/widgets/icon_font.h"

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

  // The glyph square sits at the end where reading starts, inset by the frame.
  const int cut = std::min(whole.width(), whole.height());
  const bool right_to_left = layoutDirection() == Qt::RightToLeft;
  const int cut_left = right_to_left ? whole.right() - cut + 1 : whole.left();
  const int cut_top = whole.top() + (whole.height() - cut) / 2;
  const QRect square(cut_left + kFrameWidth, cut_top + kFrameWidth, cut - 2 * kFrameWidth,
                     cut - 2 * kFrameWidth);
  const QRect caption_area =
      right_to_left
          ? QRect(whole.left(), whole.top(), square.left() - whole.left(), whole.height())
          : QRect(square.right() + 1, whole.top(), whole.right() - square.right(), whole.height());

  QFont glyph_font(iconFontFamily());
  glyph_font.setPixelSize(std::max(1, static_cast<int>(square.height() * kGlyphScale)));
  glyph_font.setStyleStrategy(QFont::PreferAntialias);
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
  painter.setFont(glyph_font);
  painter.setPen(glyph_color);
  const char32_t code_point = kFirstGlyph + static_cast<char32_t>(m_glyphNumber);
  painter.drawText(square, Qt::AlignCenter, QString::fromUcs4(&code_point, 1));

  painter.setFont(font());
  painter.setPen(text_color);
  painter.drawText(caption_area, Qt::AlignCenter | Qt::TextWordWrap, text());
}

}  // namespace tressel::ui
