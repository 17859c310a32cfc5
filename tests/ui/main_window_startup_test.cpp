// The main window's start-up handlers in the test program itself: the version in
// the caption (this program carries the version that the environment variable
// TRESSEL_TEST_VERSION_TEXT names, or no version when it is empty), the failures of the module step in the failure box, the About
// button and the publisher's logo.
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include "core/startup/publisher.h"
#include "core/startup/web_address.h"
#include "in_temporary_directory.h"
#include "ui/dialogs/modal_seam.h"
#include "ui/startup/window_variants.h"
#include "ui/windows/about_window.h"
#include "ui/windows/main_window.h"

using tressel::ui::AboutWindow;
using tressel::ui::MainWindow;

namespace {

// The same program is built with several versions; CTest says which this is.
const QString kVersionText = qEnvironmentVariable("TRESSEL_TEST_VERSION_TEXT");

// The failure boxes opened while it lives, answered without being shown.
class SeenBoxes {
 public:
  SeenBoxes() {
    tressel::ui::setModalAnswerer([this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        titles << box->windowTitle();
        texts << box->text();
      }
      return int(QMessageBox::Ok);
    });
  }
  ~SeenBoxes() { tressel::ui::setModalAnswerer({}); }

  QStringList titles;
  QStringList texts;
};

// Receives what the window hands to the system's handler of web addresses.
class AddressCatcher : public QObject {
  Q_OBJECT

 public slots:
  void Open(const QUrl& url) { opened << url; }

 public:
  QList<QUrl> opened;
};

}  // namespace

class MainWindowStartupTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void captionCarriesTheVersionAndAFileMeansNoWrite();
  void aFolderOfThatNameShowsTheCreateFailure();
  void theAboutButtonShowsTheOneAboutWindow();
  void theLogoOpensThePublishersAddress();
};

void MainWindowStartupTest::initTestCase() {
  QVERIFY2(qEnvironmentVariableIsSet("TRESSEL_TEST_VERSION_TEXT"),
           "run through CTest, which names the version this build of the test carries");
}

void MainWindowStartupTest::captionCarriesTheVersionAndAFileMeansNoWrite() {
  InTemporaryDirectory here;
  QVERIFY(here.PlaceEmptyModule());
  SeenBoxes boxes;
  MainWindow window(tressel::ui::persianMainWindowDescription());
  if (kVersionText.isEmpty()) {
    // No version data: the caption keeps its design text, the box names the failure.
    QCOMPARE(window.windowTitle(), QStringLiteral("Tressel"));
    QCOMPARE(boxes.texts,
             QStringList{QStringLiteral("System Error.  Code: 61.\r\nNo data available.")});
  } else {
    QCOMPARE(window.windowTitle(), QStringLiteral("Tressel  ") + kVersionText);
    QCOMPARE(boxes.texts, QStringList());
  }
  QCOMPARE(QFileInfo(here.ModulePath()).size(), 0);
}

void MainWindowStartupTest::aFolderOfThatNameShowsTheCreateFailure() {
  InTemporaryDirectory here;
  QVERIFY(QDir().mkdir(here.ModulePath()));
  SeenBoxes boxes;
  MainWindow window(tressel::ui::persianMainWindowDescription());
  if (kVersionText.isEmpty()) {
    // The version failure ends the handler before the module step.
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY(boxes.texts[0].startsWith(QStringLiteral("System Error.")));
  } else {
    QCOMPARE(boxes.titles, QStringList{QStringLiteral("main_window_startup_test")});
    QCOMPARE(
        boxes.texts,
        QStringList{
            QStringLiteral("Cannot create file \"%1\". Is a directory.").arg(here.ModulePath())});
    QCOMPARE(window.windowTitle(), QStringLiteral("Tressel  ") + kVersionText);
  }
  QVERIFY(QFileInfo(here.ModulePath()).isDir());
}

void MainWindowStartupTest::theAboutButtonShowsTheOneAboutWindow() {
  InTemporaryDirectory here;
  QVERIFY(here.PlaceEmptyModule());
  SeenBoxes boxes;
  MainWindow window(tressel::ui::persianMainWindowDescription());
  AboutWindow about(tressel::ui::persianAboutDescription(), &window);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QVERIFY(!about.isVisible());
  QTest::mouseClick(&window.m_aboutButton, Qt::LeftButton);
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  const QRect first = about.geometry();
  QTest::mouseClick(&window.m_aboutButton, Qt::LeftButton);
  QTRY_VERIFY(about.isActiveWindow());
  QCOMPARE(about.geometry(), first);
  QCOMPARE(window.findChildren<AboutWindow*>().size(), 1);
  // Closed and shown again: where it was left.
  const QRect moved = first.translated(-37, 23);
  about.setGeometry(moved);
  QVERIFY(about.close());
  QTest::mouseClick(&window.m_aboutButton, Qt::LeftButton);
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  QTRY_COMPARE(about.geometry(), moved);
  // Only the version failure, in the program that carries none.
  QCOMPARE(boxes.texts.size(), kVersionText.isEmpty() ? 1 : 0);
}

void MainWindowStartupTest::theLogoOpensThePublishersAddress() {
  InTemporaryDirectory here;
  QVERIFY(here.PlaceEmptyModule());
  SeenBoxes boxes;
  AddressCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
  MainWindow window(tressel::ui::persianMainWindowDescription());
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTest::mouseClick(&window.m_logo, Qt::LeftButton);
  QTest::mouseClick(&window.m_logo, Qt::LeftButton);
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  const std::string expected = tressel::core::QuotesEscaped(tressel::core::kPublisherUrl);
  const QUrl url(QString::fromStdString(expected));
  // Every click opens it again.
  QCOMPARE(catcher.opened, (QList<QUrl>{url, url}));
  QCOMPARE(url.toString(), QStringLiteral("https://tressel.test/"));
}

QTEST_MAIN(MainWindowStartupTest)
#include "main_window_startup_test.moc"
