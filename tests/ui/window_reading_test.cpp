// How the windows read in both language variants: the base direction each label
// and caption is laid out in, where the hot-key hints put their key names, and
// that every text stays inside its room, clear of every frame and of every other
// text.
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <optional>

#include "main_window_test_support.h"
#include "ui/startup/qt_translation.h"
#include "ui/startup/window_variants.h"
#include "ui/widgets/auto_size_label.h"
#include "ui/widgets/glyph_button.h"
#include "ui/windows/about_window.h"
#include "ui/windows/main_window.h"

using tressel::ui::AboutWindow;
using tressel::ui::AutoSizeLabel;
using tressel::ui::GlyphButton;
using tressel::ui::MainWindow;
using tressel::ui::WindowVariants;

namespace {

// Every label and glyph button of both windows, by object name; the About
// window's with a prefix.
constexpr const char* kTextWidgets[] = {"Title2_Label",
                                        "Title1_Label",
                                        "Label1",
                                        "Label2",
                                        "Label3",
                                        "Label4",
                                        "Label5",
                                        "Label6",
                                        "Label7",
                                        "Label8",
                                        "Start",
                                        "FileAdd",
                                        "FileDel",
                                        "FolderAdd",
                                        "FolderListClear",
                                        "scGPCharGlyphButton5",
                                        "About.Title2_Label"};

// A count wider than any a test list reaches, so that the counters' room shows.
const QString kWideCount = QStringLiteral("100000");

std::optional<WindowVariants> Variants(bool english) {
  if (!english) {
    return tressel::ui::builtInVariants();
  }
  return tressel::ui::parseLanguageModule(tressel::ui::embeddedModuleBytes());
}

// Both windows of one variant, shown; the counters hold a wide count.
struct Windows {
  std::unique_ptr<MainWindow> main;
  std::unique_ptr<AboutWindow> about;

  bool Show(bool english) {
    const std::optional<WindowVariants> variants = Variants(english);
    if (!variants) {
      return false;
    }
    main = std::make_unique<MainWindow>(variants->mainWindow);
    about = std::make_unique<AboutWindow>(variants->about, main.get());
    main->show();
    about->showAndRaise();
    if (!QTest::qWaitForWindowExposed(main.get()) || !QTest::qWaitForWindowExposed(about.get())) {
      return false;
    }
    main->m_folderCounter.setCaption(kWideCount);
    main->m_fileCounter.setCaption(kWideCount);
    return true;
  }

  QWidget* Find(const QString& name) const {
    if (name.startsWith(QLatin1String("About."))) {
      return about->findChild<QWidget*>(name.mid(6), Qt::FindDirectChildrenOnly);
    }
    return main->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
  }
};

QImage Grab(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The pixels of `image` inside `area` that differ from `background`, as one
// rectangle; empty when there are none.
QRect InkRect(const QImage& image, QRgb background, const QRect& area) {
  QRect ink;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (image.pixel(x, y) != background) {
        ink |= QRect(x, y, 1, 1);
      }
    }
  }
  return ink;
}

QRect InkRect(const QImage& image, QRgb background) {
  return InkRect(image, background, image.rect());
}

// Where differing pixels of two pictures of the same size lie, as one rectangle.
QRect DifferenceRect(const QImage& a, const QImage& b) {
  QRect ink;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) {
        ink |= QRect(x, y, 1, 1);
      }
    }
  }
  return ink;
}

QRgb BackgroundOf(const QWidget& widget) {
  return widget.palette().color(widget.backgroundRole()).rgba();
}

// A label's text painted by the test itself in `direction`, as the label would
// paint it if it laid the text out that way.
QImage LabelReference(const AutoSizeLabel& label, Qt::LayoutDirection direction) {
  QImage image(label.size(), QImage::Format_ARGB32);
  image.fill(BackgroundOf(label));
  QPainter painter(&image);
  painter.setFont(label.font());
  painter.setPen(label.palette().color(label.foregroundRole()));
  const int flags =
      static_cast<int>(QStyle::visualAlignment(direction, label.alignment())) |
      (direction == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
  painter.drawText(label.contentsRect(), flags, label.text());
  painter.end();
  return image;
}

// Whether the two directions put the text's letters in a different order: both
// drawn from the same left edge on a wide canvas, so that only the order can
// differ.
bool OrderDependsOnDirection(const AutoSizeLabel& label) {
  const auto drawn = [&label](Qt::TextFlag direction) {
    const QFontMetrics metrics(label.font());
    QImage image(metrics.horizontalAdvance(label.text()) + 40, metrics.height(),
                 QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(label.font());
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignAbsolute | direction, label.text());
    painter.end();
    return image;
  };
  return drawn(Qt::TextForceRightToLeft) != drawn(Qt::TextForceLeftToRight);
}

// The part of `image` inside `area`, as grey levels, for comparing shapes.
QList<int> GreyLevels(const QImage& image, const QRect& area) {
  QList<int> levels;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      levels.append(qGray(image.pixel(x, y)));
    }
  }
  return levels;
}

// How far two pictures of the same size differ from each other, as a share of
// how far both lie from the background: 0 for the same shape, about 1 for shapes
// that do not overlap.
double ShapeDistance(const QList<int>& a, const QList<int>& b, int background) {
  double difference = 0;
  double total = 0;
  for (qsizetype i = 0; i < a.size(); ++i) {
    difference += std::abs(a[i] - b[i]);
    total += std::abs(a[i] - background) + std::abs(b[i] - background);
  }
  return total == 0 ? 1.0 : difference / total;
}

QString Describe(const QRect& r) {
  return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

class WindowReadingTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();

  void labelsReadInTheirDirection_data();
  void labelsReadInTheirDirection();
  void keyNameStandsWhereReadingStarts_data();
  void keyNameStandsWhereReadingStarts();
  void buttonCaptionReadsInTheWindowsDirection_data();
  void buttonCaptionReadsInTheWindowsDirection();
  void tableCoversEveryLabelAndCaption();
  void textStaysInsideItsRoom_data();
  void textStaysInsideItsRoom();
  void fileListHeadersStandAtTheLeft_data();
  void fileListHeadersStandAtTheLeft();
  void rendersBothWindows_data();
  void rendersBothWindows();
};

void WindowReadingTest::initTestCase() {
  QVERIFY(EnterFolderWithModuleFile());
}

void WindowReadingTest::labelsReadInTheirDirection_data() {
  QTest::addColumn<bool>("english");
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("direction");
  // Whether the two directions put this text's letters in a different order, so
  // that the picture shows which one the label took.
  QTest::addColumn<bool>("visible");
  const int rtl = Qt::RightToLeft;
  const int ltr = Qt::LeftToRight;
  // Persian window: the hints open with a Latin key name and still read from the
  // right; wholly Latin texts keep their own direction.
  QTest::newRow("fa Label7 F6 hint") << false << "Label7" << rtl << true;
  QTest::newRow("fa Label8 F7 hint") << false << "Label8" << rtl << true;
  QTest::newRow("fa Label2") << false << "Label2" << rtl << true;
  QTest::newRow("fa Label4") << false << "Label4" << rtl << true;
  QTest::newRow("fa Label5") << false << "Label5" << rtl << false;
  QTest::newRow("fa Label6") << false << "Label6" << rtl << false;
  QTest::newRow("fa Label1 counter") << false << "Label1" << ltr << false;
  QTest::newRow("fa Label3 counter") << false << "Label3" << ltr << false;
  QTest::newRow("fa Title2_Label") << false << "Title2_Label" << ltr << true;
  QTest::newRow("fa Title1_Label") << false << "Title1_Label" << ltr << false;
  QTest::newRow("fa About Title2_Label") << false << "About.Title2_Label" << ltr << true;
  // English window: every text reads left to right.
  QTest::newRow("en Label7 F6 hint") << true << "Label7" << ltr << false;
  QTest::newRow("en Label8 F7 hint") << true << "Label8" << ltr << false;
  QTest::newRow("en Label2") << true << "Label2" << ltr << true;
  QTest::newRow("en Label4") << true << "Label4" << ltr << true;
  QTest::newRow("en Label5") << true << "Label5" << ltr << false;
  QTest::newRow("en Label6") << true << "Label6" << ltr << false;
  QTest::newRow("en Label1 counter") << true << "Label1" << ltr << false;
  QTest::newRow("en Label3 counter") << true << "Label3" << ltr << false;
  QTest::newRow("en Title2_Label") << true << "Title2_Label" << ltr << true;
  QTest::newRow("en Title1_Label") << true << "Title1_Label" << ltr << false;
  QTest::newRow("en About Title2_Label") << true << "About.Title2_Label" << ltr << true;
}

void WindowReadingTest::labelsReadInTheirDirection() {
  QFETCH(bool, english);
  QFETCH(QString, name);
  QFETCH(int, direction);
  QFETCH(bool, visible);
  Windows windows;
  QVERIFY(windows.Show(english));
  auto* label = qobject_cast<AutoSizeLabel*>(windows.Find(name));
  QVERIFY(label != nullptr);
  QCOMPARE(label->layoutDirection(), english ? Qt::LeftToRight : Qt::RightToLeft);
  QCOMPARE(int(label->textDirection()), direction);

  QCOMPARE(OrderDependsOnDirection(*label), visible);
  // Pixel for pixel the text laid out in the expected direction.
  QVERIFY(Grab(*label) == LabelReference(*label, static_cast<Qt::LayoutDirection>(direction)));
}

void WindowReadingTest::keyNameStandsWhereReadingStarts_data() {
  QTest::addColumn<bool>("english");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("key");
  QTest::newRow("fa F6") << false << "Label7"
                         << "F6";
  QTest::newRow("fa F7") << false << "Label8"
                         << "F7";
  QTest::newRow("en F6") << true << "Label7"
                         << "F6";
  QTest::newRow("en F7") << true << "Label8"
                         << "F7";
}

void WindowReadingTest::keyNameStandsWhereReadingStarts() {
  QFETCH(bool, english);
  QFETCH(QString, name);
  QFETCH(QString, key);
  Windows windows;
  QVERIFY(windows.Show(english));
  auto* label = qobject_cast<AutoSizeLabel*>(windows.Find(name));
  QVERIFY(label != nullptr);
  QVERIFY(label->text().startsWith(key));
  const QFontMetricsF metrics(label->font());
  const double key_width = metrics.horizontalAdvance(key);

  // The line as laid out in the label's direction: the key name's two edges.
  QTextLayout layout(label->text(), label->font());
  QTextOption option;
  option.setTextDirection(label->textDirection());
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  QVERIFY(line.isValid());
  const double line_width = line.naturalTextWidth();
  const double start = line.cursorToX(0);
  const double end = line.cursorToX(int(key.size()));
  if (english) {
    QVERIFY2(std::max(start, end) <= key_width + 1, qPrintable(QString::number(end)));
  } else {
    QVERIFY2(std::min(start, end) >= line_width - key_width - 1,
             qPrintable(QStringLiteral("%1 of %2").arg(std::min(start, end)).arg(line_width)));
  }

  // The picture: the ink at the end where reading starts has the key name's shape.
  const QRgb background = BackgroundOf(*label);
  QImage key_alone(int(key_width) + 4, label->height(), QImage::Format_ARGB32);
  key_alone.fill(background);
  {
    QPainter painter(&key_alone);
    painter.setFont(label->font());
    painter.setPen(label->palette().color(label->foregroundRole()));
    painter.drawText(key_alone.rect().adjusted(2, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceLeftToRight, key);
  }
  const QRect key_ink = InkRect(key_alone, background);
  const QImage shown = Grab(*label);
  const QRect label_ink = InkRect(shown, background);
  QVERIFY(!key_ink.isEmpty());
  QVERIFY(label_ink.width() > 4 * key_ink.width());
  const QList<int> key_shape = GreyLevels(key_alone, key_ink);
  const int grey = qGray(background);
  // The key's shape against the label's first or last inked columns, where they
  // line up best (the line of mixed scripts sets its baseline a little lower).
  const auto distance_at = [&](bool left_end) {
    double best = 1.0;
    const int left = left_end ? label_ink.left() : label_ink.right() - key_ink.width() + 1;
    for (int dy = -4; dy <= 4; ++dy) {
      const QRect area(left, key_ink.top() + dy, key_ink.width(), key_ink.height());
      if (shown.rect().contains(area)) {
        best = std::min(best, ShapeDistance(GreyLevels(shown, area), key_shape, grey));
      }
    }
    return best;
  };
  const double at_start = distance_at(english);
  QVERIFY2(at_start < 0.1, qPrintable(QString::number(at_start)));
  // The other end holds other letters: the comparison tells shapes apart.
  const double at_end = distance_at(!english);
  QVERIFY2(at_end > 0.3, qPrintable(QString::number(at_end)));
}

void WindowReadingTest::buttonCaptionReadsInTheWindowsDirection_data() {
  QTest::addColumn<int>("direction");
  QTest::addColumn<QString>("caption");
  QTest::newRow("mixed, right to left")
      << int(Qt::RightToLeft) << QStringLiteral(u"F6  انتخاب پوشه clipboard");
  QTest::newRow("mixed, left to right")
      << int(Qt::LeftToRight) << QStringLiteral(u"پوشه Choose folder");
}

// No caption of the window mixes scripts today; one that did must read in the
// window's direction like the labels.
void WindowReadingTest::buttonCaptionReadsInTheWindowsDirection() {
  QFETCH(int, direction);
  QFETCH(QString, caption);
  const auto window_direction = static_cast<Qt::LayoutDirection>(direction);
  QWidget host;
  host.setLayoutDirection(window_direction);
  host.resize(200, 80);
  GlyphButton button(&host);
  button.setGeometry(10, 10, 147, 57);
  button.setGlyphNumber(124);
  host.show();
  QVERIFY(QTest::qWaitForWindowExposed(&host));

  button.setText(QString());
  const QImage without_caption = Grab(button);
  button.setText(caption);
  const QImage shown = Grab(button);

  const auto reference = [&](Qt::LayoutDirection text_direction) {
    QImage image = without_caption;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(button.font());
    painter.setPen(button.palette().color(QPalette::ButtonText));
    painter.drawText(button.captionRect(),
                     Qt::AlignCenter | Qt::TextWordWrap |
                         (text_direction == Qt::RightToLeft ? Qt::TextForceRightToLeft
                                                            : Qt::TextForceLeftToRight),
                     caption);
    painter.end();
    return image;
  };
  const QImage in_window_direction = reference(window_direction);
  const QImage in_other_direction =
      reference(window_direction == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft);
  QVERIFY(in_window_direction != in_other_direction);
  QVERIFY(shown == in_window_direction);
}

void WindowReadingTest::tableCoversEveryLabelAndCaption() {
  // The rooms' table names every label and glyph button of both windows.
  Windows windows;
  QVERIFY(windows.Show(false));
  QStringList names;
  for (const QWidget* child : windows.main->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (qobject_cast<const AutoSizeLabel*>(child) || qobject_cast<const GlyphButton*>(child)) {
      names.append(child->objectName());
    }
  }
  for (const QWidget* child : windows.about->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (qobject_cast<const AutoSizeLabel*>(child)) {
      names.append(QStringLiteral("About.") + child->objectName());
    }
  }
  names.sort();
  QStringList expected;
  for (const char* name : kTextWidgets) {
    expected.append(QString::fromLatin1(name));
  }
  expected.sort();
  QCOMPARE(names, expected);
}

void WindowReadingTest::textStaysInsideItsRoom_data() {
  QTest::addColumn<bool>("english");
  QTest::addColumn<QString>("name");
  for (const bool english : {false, true}) {
    for (const char* name : kTextWidgets) {
      QTest::addRow("%s %s", english ? "en" : "fa", name) << english << QString::fromLatin1(name);
    }
  }
}

void WindowReadingTest::textStaysInsideItsRoom() {
  QFETCH(bool, english);
  QFETCH(QString, name);
  Windows windows;
  QVERIFY(windows.Show(english));
  QWidget* widget = windows.Find(name);
  QVERIFY(widget != nullptr);
  QWidget& parent = *widget->parentWidget();

  // A label's text, or a caption's, in its parent's coordinates.
  const auto text_rect = [](QWidget& text_widget) -> QRect {
    if (auto* button = qobject_cast<GlyphButton*>(&text_widget)) {
      const QString caption = button->text();
      button->setText(QString());
      const QImage without_caption = Grab(*button);
      button->setText(caption);
      return DifferenceRect(Grab(*button), without_caption).translated(button->pos());
    }
    return InkRect(Grab(text_widget), BackgroundOf(text_widget)).translated(text_widget.pos());
  };

  const QRect text = text_rect(*widget);
  QVERIFY2(!text.isEmpty(), "no text painted");
  const QRect grown = text.adjusted(-1, -1, 1, 1);
  if (auto* label = qobject_cast<AutoSizeLabel*>(widget)) {
    // The label is as wide as its text, so nothing of it is cut off.
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
    QVERIFY2(parent.rect().contains(grown), qPrintable(Describe(text)));
  } else {
    // A caption stays inside the frame and clear of its glyph, a pixel apart
    // from both.
    auto* button = qobject_cast<GlyphButton*>(widget);
    const QRect body = button->geometry().adjusted(2, 2, -2, -2);
    QVERIFY2(body.contains(grown), qPrintable(Describe(text) + " in " + Describe(body)));
    const QString caption = button->text();
    button->setText(QString());
    const QImage glyph_only = Grab(*button);
    button->setText(caption);
    const QRect glyph_square = button->glyphSquare();
    // The body's own colour, at a corner of the glyph square where no glyph reaches.
    const QRgb body_colour = glyph_only.pixel(glyph_square.topLeft());
    const QRect glyph = InkRect(glyph_only, body_colour, glyph_square).translated(button->pos());
    QVERIFY(!glyph.isEmpty());
    QVERIFY2(!grown.intersects(glyph), qPrintable(Describe(text) + " glyph " + Describe(glyph)));
  }

  // Clear of every other control's frame and of every other text.
  for (QWidget* other : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (other == widget || !other->isVisible() || other->isWindow()) {
      continue;
    }
    const bool other_is_text = qobject_cast<AutoSizeLabel*>(other) != nullptr;
    const QRect room = other_is_text ? text_rect(*other) : other->geometry();
    QVERIFY2(!grown.intersects(room),
             qPrintable(Describe(text) + " touches " + other->objectName() + " " + Describe(room)));
  }
}

void WindowReadingTest::fileListHeadersStandAtTheLeft_data() {
  QTest::addColumn<bool>("english");
  QTest::newRow("persian") << false;
  QTest::newRow("english") << true;
}

void WindowReadingTest::fileListHeadersStandAtTheLeft() {
  // The file list reads left to right in both variants, its headers too, also
  // while Qt's right-to-left catalogue turns the application's direction.
  QFETCH(bool, english);
  const tressel::ui::QtTranslation translation(english ? QStringLiteral("en-US")
                                                       : QStringLiteral("fa"));
  QCOMPARE(QGuiApplication::layoutDirection(), english ? Qt::LeftToRight : Qt::RightToLeft);
  Windows windows;
  QVERIFY(windows.Show(english));
  QHeaderView& header = *windows.main->m_fileList.horizontalHeader();
  const QImage image = Grab(header);
  for (const int section : {0, 1}) {
    const QRect room(header.sectionViewportPosition(section), 0, header.sectionSize(section),
                     header.height());
    // The letters, darker than the header's shading and its section lines.
    QRect letters;
    for (int y = room.top(); y <= room.bottom(); ++y) {
      for (int x = room.left() + 2; x <= room.right() - 2; ++x) {
        if (qGray(image.pixel(x, y)) < 110) {
          letters |= QRect(x, y, 1, 1);
        }
      }
    }
    QVERIFY2(!letters.isEmpty(), qPrintable(Describe(room)));
    const int before = letters.left() - room.left();
    const int after = room.right() - letters.right();
    QVERIFY2(before < after && before <= 8,
             qPrintable(QStringLiteral("section %1 %2, letters %3")
                            .arg(section)
                            .arg(Describe(room), Describe(letters))));
  }
}

void WindowReadingTest::rendersBothWindows_data() {
  QTest::addColumn<bool>("english");
  QTest::newRow("persian") << false;
  QTest::newRow("english") << true;
}

void WindowReadingTest::rendersBothWindows() {
  QFETCH(bool, english);
  Windows windows;
  QVERIFY(windows.Show(english));
  windows.main->sourceFiles().AppendRow("/home/user/Documents/report.pdf");
  windows.main->folders().Append("/srv/share/A/");
  windows.main->showViews();
  QTest::qWait(50);
  const QString variant = english ? QStringLiteral("english") : QStringLiteral("persian");
  QVERIFY(windows.main->grab().save(
      QStringLiteral(TRESSEL_RENDER_DIR "/reading_main_window_%1.png").arg(variant)));
  QVERIFY(windows.about->grab().save(
      QStringLiteral(TRESSEL_RENDER_DIR "/reading_about_%1.png").arg(variant)));
}

QTEST_MAIN(WindowReadingTest)
#include "window_reading_test.moc"
