// The About window in both variants: its settings, its first placement over the main
// window, its reuse; renders of both variants for a look.
#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

#include "ui/startup/window_variants.h"
#include "ui/windows/about_window.h"

using tressel::ui::AboutDescription;
using tressel::ui::TAbout;

Q_DECLARE_METATYPE(AboutDescription)

namespace {

AboutDescription EnglishAbout() {
  const auto variants = tressel::ui::ParseLanguageModule(tressel::ui::EmbeddedModuleBytes());
  if (!variants) {
    qFatal("the embedded module does not parse");
  }
  return variants->about;
}

QString Blanks(int count) {
  return QString(count, QLatin1Char(' '));
}

}  // namespace

class AboutTest : public QObject {
  Q_OBJECT

 private slots:
  void settings_data();
  void settings();
  void firstShowingCentresOverTheMainWindow();
  void firstShowingKeepsInsideTheWorkAreasTopLeft();
  void laterShowingsKeepWhereAndAsItWasLeft();
  void showingTheOpenWindowBringsItToTheFront();
  void render_data();
  void render();
};

void AboutTest::settings_data() {
  QTest::addColumn<AboutDescription>("description");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<int>("direction");
  QTest::addColumn<QString>("line4");
  QTest::addColumn<QString>("line5");
  QTest::newRow("Persian") << tressel::ui::PersianAboutDescription()
                           << Blanks(65) + QStringLiteral(u"درباره برنامه") + Blanks(66)
                           << int(Qt::RightToLeft)
                           << QStringLiteral(
                                  u"این ابزار به شما کمک می کند فایل های را به تعداد زیادی از "
                                  u"زیر پوشه ")
                           << QStringLiteral(u"ها در یک پوشه بصورت سریع کپی کنید");
  QTest::newRow("English") << EnglishAbout() << Blanks(65) + QStringLiteral("About") + Blanks(66)
                           << int(Qt::LeftToRight)
                           << QStringLiteral(
                                  "This tool helps you to make files into lots of subfolders ")
                           << QStringLiteral("Fast copy in a folder");
}

void AboutTest::settings() {
  QFETCH(AboutDescription, description);
  QFETCH(QString, caption);
  QFETCH(int, direction);
  QFETCH(QString, line4);
  QFETCH(QString, line5);
  QWidget main;
  TAbout about(description, &main);

  QCOMPARE(about.windowTitle(), caption);
  QCOMPARE(int(about.layoutDirection()), direction);
  QCOMPARE(about.parentWidget(), &main);
  QVERIFY(about.isWindow());
  QCOMPARE(about.windowType(), Qt::Tool);
  QVERIFY(!about.isVisible());
  QCOMPARE(about.size(), QSize(517, 370));
  QVERIFY(about.minimumSize() != about.maximumSize());  // sizeable

  QCOMPARE(about.Logo_Image.geometry(), QRect(8, 8, 136, 105));
  QCOMPARE(about.Logo_Image.cursor().shape(), Qt::PointingHandCursor);
  QVERIFY(about.Logo_Image.hasScaledContents());
  const QPixmap emblem = about.Logo_Image.pixmap();
  QCOMPARE(emblem.size(), QSize(80, 80));
  QVERIFY(emblem.hasAlphaChannel());
  // Orange outline on a transparent ground.
  const QImage pixels = emblem.toImage();
  QCOMPARE(pixels.pixelColor(0, 0).alpha(), 0);
  int orange = 0;
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 80; ++x) {
      const QColor c = pixels.pixelColor(x, y);
      orange +=
          c.alpha() == 255 && c.red() > 200 && c.green() > 100 && c.green() < 180 && c.blue() < 60;
    }
  }
  QVERIFY2(orange > 300, qPrintable(QString::number(orange)));

  QCOMPARE(about.Title2_Label.text(), QStringLiteral("Tressel  "));
  QVERIFY(about.Title2_Label.font().bold());
  QCOMPARE(about.Title2_Label.font().pixelSize(), 16);
  QCOMPARE(about.Title2_Label.palette().color(QPalette::WindowText), QColor(128, 0, 128));
  QCOMPARE(about.Title2_Label.y(), 28);
  if (direction == Qt::LeftToRight) {
    QCOMPARE(about.Title2_Label.x(), 240);
  } else {
    QCOMPARE(about.Title2_Label.x() + about.Title2_Label.width(), 240 + 230);
  }

  QCOMPARE(about.Memo1.geometry(), QRect(8, 127, 501, 235));
  QVERIFY(about.Memo1.isReadOnly());
  QVERIFY(!about.Memo1.isEnabled());
  QCOMPARE(about.Memo1.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(about.Memo1.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(about.Memo1.lineWrapMode(), QTextEdit::WidgetWidth);
  QCOMPARE(about.Memo1.frameShape(), QFrame::NoFrame);
  const QStringList lines = about.Memo1.toPlainText().split(QLatin1Char('\n'));
  QCOMPARE(lines.size(), 10);
  QCOMPARE(lines, description.memo);
  QCOMPARE(lines[3], line4);
  QCOMPARE(lines[4], line5);
  QCOMPARE(lines[7], QStringLiteral("tressel.test"));
  for (const int empty : {2, 5, 6, 9}) {
    QVERIFY2(lines[empty].isEmpty(), qPrintable(QString::number(empty)));
  }
  for (QTextBlock block = about.Memo1.document()->begin(); block.isValid(); block = block.next()) {
    QCOMPARE(int(block.blockFormat().layoutDirection()), direction);
  }

  // Nothing in the window takes the focus.
  about.Show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  QTest::keyClick(&about, Qt::Key_Tab);
  QVERIFY(!about.Memo1.hasFocus());
}

void AboutTest::firstShowingCentresOverTheMainWindow() {
  QWidget main;
  main.setGeometry(200, 150, 663, 615);
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  TAbout about(tressel::ui::PersianAboutDescription(), &main);
  about.Show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  const QRect m = main.frameGeometry();
  const QRect a = about.frameGeometry();
  QCOMPARE(a.left(), m.left() + (m.width() - a.width()) / 2);
  QCOMPARE(a.top(), m.top() + (m.height() - a.height()) / 2);
}

void AboutTest::firstShowingKeepsInsideTheWorkAreasTopLeft() {
  QWidget main;
  main.setGeometry(-400, -300, 300, 200);
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  TAbout about(tressel::ui::PersianAboutDescription(), &main);
  about.Show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  const QRect work = main.screen()->availableGeometry();
  QCOMPARE(about.frameGeometry().topLeft(), work.topLeft());
}

void AboutTest::laterShowingsKeepWhereAndAsItWasLeft() {
  QWidget main;
  main.setGeometry(200, 150, 663, 615);
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  TAbout about(EnglishAbout(), &main);
  about.Show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  const QRect moved(40, 60, 600, 420);
  about.setGeometry(moved);
  QTRY_COMPARE(about.geometry(), moved);
  QVERIFY(about.close());
  QVERIFY(!about.isVisible());
  main.move(500, 300);
  about.Show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  QTRY_COMPARE(about.geometry(), moved);
  QCOMPARE(about.Memo1.toPlainText().split(QLatin1Char('\n')), EnglishAbout().memo);
  QCOMPARE(about.Memo1.geometry(), QRect(8, 127, 501, 235));  // controls keep place and size
}

void AboutTest::showingTheOpenWindowBringsItToTheFront() {
  QWidget main;
  main.setGeometry(200, 150, 663, 615);
  main.show();
  QVERIFY(QTest::qWaitForWindowExposed(&main));
  TAbout about(tressel::ui::PersianAboutDescription(), &main);
  about.Show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  const QPoint place = about.pos();
  main.activateWindow();
  QTRY_VERIFY(main.isActiveWindow());
  about.Show();
  QTRY_VERIFY(about.isActiveWindow());
  QCOMPARE(about.pos(), place);
  int abouts = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    abouts += qobject_cast<TAbout*>(window) != nullptr;
  }
  QCOMPARE(abouts, 1);
}

void AboutTest::render_data() {
  QTest::addColumn<AboutDescription>("description");
  QTest::addColumn<QString>("name");
  QTest::newRow("Persian") << tressel::ui::PersianAboutDescription() << QStringLiteral("fa");
  QTest::newRow("English") << EnglishAbout() << QStringLiteral("en");
}

void AboutTest::render() {
  QFETCH(AboutDescription, description);
  QFETCH(QString, name);
  QWidget main;
  TAbout about(description, &main);
  about.Show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  const QString path = QStringLiteral(TRESSEL_RENDER_DIR "/about_%1.png").arg(name);
  QVERIFY(about.grab().save(path));
}

QTEST_MAIN(AboutTest)
#include "about_window_test.moc"
