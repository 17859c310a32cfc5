/*
 * Draws a GlyphButton in a small window of known colours and compares single pixels with colours
 * worked out by the usual alpha formula. init() sets up the host, a line edit and a button of 147
 * by 57 pixels with the mouse moved away, so tests start from the resting look. Grab() turns the
 * button into an image, Blend() gives the expected colour, and Near(), CountNear() and
 * DominantColour() compare the two with some tolerance. Other tests cover the embedded icon font,
 * clicks and focus, and one writes a picture to disk.
 */
#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "ui/widgets/glyph_button.h"
#include "ui/widgets/icon_font.h"

using tressel::ui::GlyphButton;
using tressel::ui::iconFontFamily;

namespace {

const QColor kBackground(236, 233, 216);
const QColor kButtonText(20, 40, 60);

// The colour `over` at `opacity` painted on `under`, as 8-bit compositing gives it.
QColor Blend(const QColor& over, int opacity, const QColor& under) {
  // Adding 127 makes the integer division round to nearest. Example: red 20 at opacity 10 over 236
  // is (200 + 57820 + 127) / 255 = 228, where plain truncation would give 227.
  const auto channel = [opacity](int top, int bottom) {
    return (top * opacity + bottom * (255 - opacity) + 127) / 255;
  };
  return QColor(channel(over.red(), under.red()), channel(over.green(), under.green()),
                channel(over.blue(), under.blue()));
}

// Compares channel by channel and ignores alpha. The default of 2 leaves room for a painter that
// rounds differently from Blend().
bool Near(const QColor& a, const QColor& b, int tolerance = 2) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

QString Describe(const QColor& c) {
  return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// The most frequent colour inside `area` that differs from `excluded`.
QColor DominantColour(const QImage& image, const QRect& area, const QColor& excluded) {
  QHash<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      // Alpha is forced to opaque so that pixels with the same red, green and blue share one
      // entry.
      const QRgb pixel = image.pixel(x, y) | 0xFF000000u;
      // Pixels within 1 of the excluded colour are dropped too, so slight rounding in the body
      // does not count as a colour of its own.
      if (!Near(QColor(pixel), excluded, 1)) {
        ++counts[pixel];
      }
    }
  }
  QRgb best = 0;
  // Starts below any real count. If no pixel is left after the exclusion, the result is black.
  // Smoothed glyph edges spread over many shades, so the solid inside of the glyph wins.
  int best_count = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > best_count) {
      best = it.key();
      best_count = it.value();
    }
  }
  return QColor(best);
}

// The bounds are inclusive, as QRect's right() and bottom() name the last pixel inside: QRect(2,
// 2, 53, 53) covers 2 to 54. The area must lie within the image.
int CountNear(const QImage& image, const QRect& area, const QColor& colour) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (Near(image.pixelColor(x, y), colour, 3)) {
        ++count;
      }
    }
  }
  return count;
}

}  // namespace

class GlyphButtonTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void iconFontIsEmbeddedFontAwesome();
  void bodyFrameAndGlyphColours_data();
  void bodyFrameAndGlyphColours();
  void glyphStandsAtTheReadingDirectionEnd_data();
  void glyphStandsAtTheReadingDirectionEnd();
  void glyphIsDrawnAtNinetyPercentOfTheSquare();
  void leftClickRunsClickAndFocusStaysWhereItWas();
  void rendersToPng();

 private:
  // Image coordinates start at the button's own corner. They match widget coordinates only at a
  // device pixel ratio of 1, because grab() scales by that ratio.
  QImage Grab() const { return m_button->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  void MoveMouseAway();

  // Owns the line edit and the button as child widgets, so deleting it frees all three.
  QWidget* m_host = nullptr;
  QLineEdit* m_edit = nullptr;
  GlyphButton* m_button = nullptr;
};

void GlyphButtonTest::init() {
  m_host = new QWidget;
  m_host->resize(400, 140);
  QPalette palette = m_host->palette();
  // The button gets no palette of its own and takes these colours from the host.
  palette.setColor(QPalette::Window, kBackground);
  palette.setColor(QPalette::ButtonText, kButtonText);
  m_host->setPalette(palette);
  m_host->setAutoFillBackground(true);
  m_edit = new QLineEdit(m_host);
  m_edit->setGeometry(10, 100, 200, 24);
  m_button = new GlyphButton(m_host);
  // The numbers in the pixel tests follow from this size: a frame of 2 pixels on each side leaves
  // 57 - 4 = 53 for the glyph square, which starts at (2, 2).
  m_button->setGeometry(100, 20, 147, 57);
  m_button->setText(QStringLiteral("A"));
  // Counted as in the 0xC8 test below, 309 is 0x135 and stands for U+F135, one of the characters
  // the font test asks for.
  m_button->setGlyphNumber(309);
  m_button->setGlyphColor(QColor(0, 128, 0));
  m_host->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_host));
  // The pointer may still be where the last test left it, and over the button it would bring up
  // the hover look.
  MoveMouseAway();
}

void GlyphButtonTest::cleanup() {
  delete m_host;
  m_host = nullptr;
}

void GlyphButtonTest::MoveMouseAway() {
  // (5, 5) in the host lies outside both the button and the line edit. The move arrives as an
  // event, hence the wait.
  QTest::mouseMove(m_host, QPoint(5, 5));
  QTRY_VERIFY(!m_button->underMouse());
}

void GlyphButtonTest::iconFontIsEmbeddedFontAwesome() {
  QCOMPARE(iconFontFamily(), QStringLiteral("FontAwesome"));
  // QFont quietly falls back to another font if the family is missing. The raw font shows which
  // one was really picked, so its name is checked as well.
  QRawFont raw = QRawFont::fromFont(QFont(iconFontFamily()));
  QVERIFY(raw.isValid());
  QCOMPARE(raw.familyName(), QStringLiteral("FontAwesome"));
  for (const char32_t code_point : {0xF135u, 0xF055u, 0xF056u, 0xF07Cu, 0xF014u, 0xF05Au}) {
    QVERIFY2(raw.supportsCharacter(code_point), qPrintable(QString::number(code_point, 16)));
  }
  // Loaded for this program only: a second call does not add the font again.
  QCOMPARE(iconFontFamily(), QStringLiteral("FontAwesome"));
}

void GlyphButtonTest::bodyFrameAndGlyphColours_data() {
  QTest::addColumn<int>("look");  // 0 rest, 1 mouse over, 2 pressed
  // Opacities run from 0 to 255. The body and frame values apply to the button-text colour, the
  // glyph value to the glyph's own colour.
  QTest::addColumn<int>("body_opacity");
  QTest::addColumn<int>("frame_opacity");
  QTest::addColumn<int>("glyph_opacity");
  QTest::addColumn<bool>("white_glyph");
  QTest::newRow("rest") << 0 << 10 << 70 << 200 << false;
  QTest::newRow("hover") << 1 << 20 << 100 << 255 << false;
  QTest::newRow("pressed") << 2 << 30 << 150 << 255 << true;
}

void GlyphButtonTest::bodyFrameAndGlyphColours() {
  QFETCH(int, look);
  QFETCH(int, body_opacity);
  QFETCH(int, frame_opacity);
  QFETCH(int, glyph_opacity);
  QFETCH(bool, white_glyph);

  // For a rectangle of 147 by 57 this is (73, 28).
  const QPoint centre = m_button->rect().center();
  // The pressed look goes through here too, so the button is pressed with the mouse already over
  // it.
  if (look >= 1) {
    QTest::mouseMove(m_button, centre);
    QTRY_VERIFY(m_button->underMouse());
  }
  if (look == 2) {
    QTest::mousePress(m_button, Qt::LeftButton, Qt::NoModifier, centre);
    QVERIFY(m_button->isDown());
  }
  const QImage image = Grab();
  // The button is let go before any pixel is checked, because a failed check returns at once and
  // would leave the mouse button pressed for later tests.
  if (look == 2) {
    QTest::mouseRelease(m_button, Qt::LeftButton, Qt::NoModifier, centre);
  }

  const QColor body = Blend(kButtonText, body_opacity, kBackground);
  // The frame is blended with the window background and not with the body, so the two must not be
  // painted over each other. At rest this gives (177, 180, 173).
  const QColor frame = Blend(kButtonText, frame_opacity, kBackground);
  // Frame: two pixels on every side, corners square.
  for (const QPoint p :
       {QPoint(0, 0), QPoint(1, 1), QPoint(146, 0), QPoint(0, 56), QPoint(146, 56), QPoint(73, 0),
        QPoint(73, 1), QPoint(73, 55), QPoint(0, 28), QPoint(145, 28)}) {
    // Columns 145 and 146 and rows 55 and 56 are the far sides of the frame. The corner points
    // would show the background if the corners were rounded.
    QVERIFY2(Near(image.pixelColor(p), frame),
             qPrintable(Describe(image.pixelColor(p)) + " at " + QString::number(p.x()) + "," +
                        QString::number(p.y()) + " expected " + Describe(frame)));
  }
  // Body: just inside the frame, away from glyph and caption.
  for (const QPoint p : {QPoint(2, 2), QPoint(144, 2), QPoint(144, 54), QPoint(100, 4)}) {
    // The last body pixel is (144, 54), right next to the frame at 145 and 55.
    QVERIFY2(Near(image.pixelColor(p), body),
             qPrintable(Describe(image.pixelColor(p)) + " expected " + Describe(body)));
  }
  // Glyph: the solid colour that most pixels of the glyph square show besides the body.
  const QColor glyph_expected =
      white_glyph ? QColor(255, 255, 255) : Blend(QColor(0, 128, 0), glyph_opacity, body);
  // Unlike the frame, the glyph lies on top of the body, so its expected colour is blended twice.
  // At rest, green at 200 over the body (228, 225, 210) gives (49, 149, 45).
  const QColor glyph = DominantColour(image, QRect(2, 2, 53, 53), body);
  QVERIFY2(Near(glyph, glyph_expected),
           qPrintable(Describe(glyph) + " expected " + Describe(glyph_expected)));
}

void GlyphButtonTest::glyphStandsAtTheReadingDirectionEnd_data() {
  QTest::addColumn<int>("direction");
  QTest::addColumn<QRect>("glyph_square");
  QTest::addColumn<QRect>("caption_area");
  QTest::newRow("left to right") << int(Qt::LeftToRight) << QRect(2, 2, 53, 53)
                                 << QRect(55, 0, 92, 57);
  // Mirrored, the square starts at 147 - 2 - 53 = 92. The caption area is the rest of the width,
  // 92 pixels in both rows.
  QTest::newRow("right to left") << int(Qt::RightToLeft) << QRect(92, 2, 53, 53)
                                 << QRect(0, 0, 92, 57);
}

void GlyphButtonTest::glyphStandsAtTheReadingDirectionEnd() {
  QFETCH(int, direction);
  QFETCH(QRect, glyph_square);
  QFETCH(QRect, caption_area);
  // The button takes its direction from the window.
  m_host->setLayoutDirection(static_cast<Qt::LayoutDirection>(direction));
  QCOMPARE(m_button->layoutDirection(), static_cast<Qt::LayoutDirection>(direction));
  const QImage image = Grab();
  // 10 and 200 are the body and glyph opacities of the resting look.
  const QColor body = Blend(kButtonText, 10, kBackground);
  const QColor glyph = Blend(QColor(0, 128, 0), 200, body);
  // The square has 53 * 53 = 2809 pixels. More than 200 in the solid glyph colour rules out a few
  // chance matches.
  QVERIFY(CountNear(image, glyph_square, glyph) > 200);
  QCOMPARE(CountNear(image, caption_area, glyph), 0);
  // The caption's ink (button-text colour) lies in the caption area only.
  const QColor ink = kButtonText;
  QVERIFY(CountNear(image, caption_area, ink) > 0);
  QCOMPARE(CountNear(image, glyph_square, ink), 0);
}

void GlyphButtonTest::glyphIsDrawnAtNinetyPercentOfTheSquare() {
  // U+F0C8 is a filled square: its ink spans most of the em, 47 pixels.
  m_button->setGlyphNumber(0xC8);
  // Without a caption, the scan of the whole image has only the glyph to find.
  m_button->setText(QString());
  const QImage image = Grab();
  const QColor body = Blend(kButtonText, 10, kBackground);
  const QColor glyph = Blend(QColor(0, 128, 0), 200, body);
  // Start values outside the image. If no pixel matches, the height comes out as -1 - 1000 + 1 =
  // -1000 and fails the bounds below.
  int top = 1000, bottom = -1, left = 1000, right = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Only the solid colour counts, so smoothed edge pixels are left out and the measured size
      // can be slightly below the true one.
      if (Near(image.pixelColor(x, y), glyph, 3)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  const int height = bottom - top + 1;
  const int width = right - left + 1;
  // The square glyph fills about 6/7 of a 47-pixel em; a 48-pixel or 42-pixel em
  // would already fall outside these bounds.
  QVERIFY2(height >= 36 && height <= 41, qPrintable(QString::number(height)));
  // 90 percent of 53 is 47.7, cut to 47, and 6/7 of that is about 40 pixels, just inside the upper
  // bound.
  QVERIFY2(width >= 36 && width <= 41, qPrintable(QString::number(width)));
  // Centred in the glyph square 2..54.
  QVERIFY2(std::abs((left + right) / 2 - 28) <= 2, qPrintable(QString::number(left + right)));
  QVERIFY2(std::abs((top + bottom) / 2 - 28) <= 3, qPrintable(QString::number(top + bottom)));
}

void GlyphButtonTest::leftClickRunsClickAndFocusStaysWhereItWas() {
  QCOMPARE(m_button->focusPolicy(), Qt::NoFocus);
  m_host->activateWindow();
  m_edit->setFocus();
  QTRY_VERIFY(m_edit->hasFocus());
  QSignalSpy clicks(m_button, &QAbstractButton::clicked);
  // The right button goes first, while the count is still 0, so a click it caused could not be
  // mistaken for the left one.
  QTest::mouseClick(m_button, Qt::RightButton);
  QCOMPARE(clicks.count(), 0);
  QTest::mouseClick(m_button, Qt::LeftButton);
  QCOMPARE(clicks.count(), 1);
  QVERIFY(m_edit->hasFocus());
  QVERIFY(!m_button->hasFocus());
  // Tab is a second way for the focus to move, and it has to pass over the button too.
  QTest::keyClick(m_host, Qt::Key_Tab);
  QVERIFY(!m_button->hasFocus());
}

// Checks only that the picture could be written; its look is left to a person. The folder must
// already exist, because save() does not create it.
void GlyphButtonTest::rendersToPng() {
  const QString folder = QStringLiteral(TRESSEL_RENDER_DIR);
  m_host->resize(340, 90);
  m_button->setGeometry(10, 10, 147, 57);
  m_button->setText(QStringLiteral("Choose a destination folder"));
  m_button->setGlyphNumber(124);
  m_button->setGlyphColor(QColor(128, 0, 128));
  // A child of the host, so cleanup() frees it together with the host.
  auto* persian = new GlyphButton(m_host);
  persian->setGeometry(180, 10, 147, 57);
  // Set on this button alone, so the picture shows both reading directions side by side.
  persian->setLayoutDirection(Qt::RightToLeft);
  persian->setText(QStringLiteral("پاک کردن لیست پوشه مقصد"));
  persian->setGlyphNumber(20);
  persian->setGlyphColor(QColor(128, 128, 0));
  // A child added to a window that is already visible stays hidden until it is shown, and would be
  // missing from the picture.
  persian->show();
  QVERIFY(m_host->grab().save(folder + QStringLiteral("/glyph_buttons.png")));
}

QTEST_MAIN(GlyphButtonTest)
#include "glyph_button_test.moc"
