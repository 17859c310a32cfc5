#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "core/notices/notice_texts.h"
#include "main_window_test_support.h"
#include "ui/windows/main_window.h"
#include "ui/windows/main_window_description.h"
#include "x_test_support.h"

using tressel::ui::MainWindow;
using tressel::ui::persianMainWindowDescription;
namespace texts = tressel::core::texts;

// F6 and F7 pressed on the X server reach the window's lists: the hot keys are
// held system-wide, so xdotool's presses go to the window whatever has the focus,
// also while one of its notices is open.
class MainWindowHotKeyTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void f6ListsTheFolderOnTheClipboard();
  void f7AppendsTheClipboardTextAsItIs();
  void aFileListOnTheClipboardIsNoText_data();
  void aFileListOnTheClipboardIsNoText();
  void hotKeysActWhileANoticeIsOpen();
  void f6DuringACopyRunShortensTheRun();

 private:
  QStringList MakeTree();
  QStringList Entries() const;
  static void Press(const char* key);

  QTemporaryDir m_dir;
  std::unique_ptr<MainWindow> m_window;
};

void MainWindowHotKeyTest::initTestCase() {
  QVERIFY(m_dir.isValid());
  QVERIFY(EnterFolderWithModuleFile());
}

void MainWindowHotKeyTest::init() {
  {
    // Creating the window raises no notice.
    DialogAnswers answers;
    m_window = std::make_unique<MainWindow>(persianMainWindowDescription());
    QVERIFY(answers.notices.empty());
    QVERIFY2(answers.failures.isEmpty(), qPrintable(answers.failures.join(QLatin1Char('|'))));
  }
  QVERIFY(m_window->m_folderHotKey && m_window->m_folderHotKey->registered());
  QVERIFY(m_window->m_appendHotKey && m_window->m_appendHotKey->registered());
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void MainWindowHotKeyTest::cleanup() {
  m_window.reset();
  QDir(m_dir.path()).removeRecursively();
  QDir().mkpath(m_dir.path());
}

// tree/A, tree/A/A1, tree/B and a hidden tree/.h; returns the listed entries.
QStringList MainWindowHotKeyTest::MakeTree() {
  const QString tree = m_dir.filePath(QStringLiteral("tree"));
  for (const char* folder : {"A/A1", "B", ".h/C"}) {
    QDir(tree).mkpath(QString::fromLatin1(folder));
  }
  return {tree + QStringLiteral("/A/"), tree + QStringLiteral("/A/A1/"),
          tree + QStringLiteral("/B/")};
}

QStringList MainWindowHotKeyTest::Entries() const {
  QStringList entries;
  const QAbstractItemModel& model = *m_window->m_folderList.model();
  for (int row = 0; row < model.rowCount(); ++row) {
    entries.append(model.index(row, 0).data().toString());
  }
  return entries;
}

void MainWindowHotKeyTest::Press(const char* key) {
  QVERIFY(Xdotool({QStringLiteral("key"), QString::fromLatin1(key)}));
}

void MainWindowHotKeyTest::f6ListsTheFolderOnTheClipboard() {
  const QStringList expected = MakeTree();
  DialogAnswers answers;
  QGuiApplication::clipboard()->setText(m_dir.filePath(QStringLiteral("tree")));
  Press("F6");
  QTRY_COMPARE(Entries(), expected);
  QCOMPARE(m_window->m_folderCounter.text(), QStringLiteral("3"));

  // A clipboard text that names no folder empties the list, without a notice.
  QGuiApplication::clipboard()->setText(QStringLiteral("\"") + m_dir.path() + QStringLiteral("\""));
  Press("F6");
  QTRY_COMPARE(Entries(), QStringList());
  QCOMPARE(m_window->m_folderCounter.text(), QStringLiteral("0"));
  QVERIFY(answers.notices.empty());
}

void MainWindowHotKeyTest::f7AppendsTheClipboardTextAsItIs() {
  DialogAnswers answers;
  const QString text = QStringLiteral(u" no folder\\ at all  ");
  QGuiApplication::clipboard()->setText(text);
  Press("F7");
  QTRY_COMPARE(Entries(), QStringList{text});
  Press("F7");
  QTRY_COMPARE(Entries(), (QStringList{text, text}));
  QCOMPARE(m_window->m_folderCounter.text(), QStringLiteral("2"));
  QVERIFY(answers.notices.empty());
}

void MainWindowHotKeyTest::aFileListOnTheClipboardIsNoText_data() {
  QTest::addColumn<bool>("fromAnotherProgram");
  QTest::newRow("this program") << false;
  QTest::newRow("another program") << true;
}

void MainWindowHotKeyTest::aFileListOnTheClipboardIsNoText() {
  // What a file manager's Copy puts there: a file list and no text. Qt's text()
  // would turn it into file:// addresses.
  QFETCH(bool, fromAnotherProgram);
  MakeTree();
  const QString tree = m_dir.filePath(QStringLiteral("tree"));
  const QByteArray addresses = QUrl::fromLocalFile(tree).toEncoded() + "\r\n";
  QProcess owner;
  if (fromAnotherProgram) {
    // xclip serves the selection until another client takes it.
    owner.start(QStringLiteral("xclip"),
                {"-quiet", "-selection", "clipboard", "-t", "text/uri-list"});
    QVERIFY(owner.waitForStarted());
    owner.write(addresses);
    owner.closeWriteChannel();
    QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->formats().contains(
        QStringLiteral("text/uri-list")));
  } else {
    auto files = std::make_unique<QMimeData>();
    files->setUrls({QUrl::fromLocalFile(tree)});
    QGuiApplication::clipboard()->setMimeData(files.release());
  }
  QVERIFY(!QGuiApplication::clipboard()->text().isEmpty());

  DialogAnswers answers;
  m_window->folders().Append("/before/");
  m_window->showViews();
  // F7 appends the empty entry of a clipboard without text; F6 then lists nothing.
  Press("F7");
  QTRY_COMPARE(Entries(), (QStringList{QStringLiteral("/before/"), QString()}));
  Press("F6");
  QTRY_COMPARE(Entries(), QStringList());
  QCOMPARE(m_window->m_folderCounter.text(), QStringLiteral("0"));
  QVERIFY(answers.notices.empty());
  owner.kill();
  owner.waitForFinished();
}

void MainWindowHotKeyTest::hotKeysActWhileANoticeIsOpen() {
  const QStringList expected = MakeTree();
  DialogAnswers answers;
  answers.show_notices = true;
  answers.during_notice = [&](const SeenNotice&) {
    // The notice is modal: the window takes no input, but the keys still act.
    QVERIFY(QApplication::activeModalWidget() != nullptr);
    QGuiApplication::clipboard()->setText(m_dir.filePath(QStringLiteral("tree")));
    Press("F6");
    QTRY_COMPARE(Entries(), expected);
    QGuiApplication::clipboard()->setText(QStringLiteral("/extra/"));
    Press("F7");
    QTRY_COMPARE(Entries().size(), 4);
  };
  // m_startButton with empty lists raises the refusal notice.
  QTest::mouseClick(&m_window->m_startButton, Qt::LeftButton);
  QCOMPARE(answers.notices.size(), std::size_t{1});
  QCOMPARE(answers.notices.front().text, ShownText(texts::kNoFileSelected));
  QCOMPARE(answers.notices_not_shown, 0);
  QCOMPARE(Entries(), expected + QStringList{QStringLiteral("/extra/")});
  QCOMPARE(m_window->m_folderCounter.text(), QStringLiteral("4"));
}

void MainWindowHotKeyTest::f6DuringACopyRunShortensTheRun() {
  // Sources: one that is gone by the time of the run (its copy fails, which opens
  // an error notice), then one that copies.
  const QString sources = m_dir.filePath(QStringLiteral("sources"));
  QDir().mkpath(sources);
  for (const char* name : {"gone.txt", "kept.txt"}) {
    QFile file(sources + QLatin1Char('/') + QString::fromLatin1(name));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("data") == 4);
  }
  const QStringList folders = MakeTree();
  DialogAnswers answers;
  answers.open_file = [&](QFileDialog& dialog) {
    dialog.setDirectory(sources);
    dialog.selectFile(QStringLiteral("\"gone.txt\" \"kept.txt\""));
    return static_cast<int>(QDialog::Accepted);
  };
  answers.folder_browser = [&](QFileDialog& dialog) {
    dialog.selectFile(m_dir.filePath(QStringLiteral("tree")));
    return static_cast<int>(QDialog::Accepted);
  };
  QTest::mouseClick(&m_window->m_addFilesButton, Qt::LeftButton);
  QTest::mouseClick(&m_window->m_chooseFolderButton, Qt::LeftButton);
  QCOMPARE(Entries(), folders);
  QVERIFY(QFile::remove(sources + QStringLiteral("/gone.txt")));

  // At the first failure (in the first folder) F6 with an empty text empties the list.
  answers.show_notices = true;
  answers.during_notice = [&](const SeenNotice& seen) {
    if (seen.text == ShownText(texts::kCopyFailed) && !Entries().isEmpty()) {
      QGuiApplication::clipboard()->setText(QString());
      Press("F6");
      QTRY_COMPARE(Entries(), QStringList());
    }
  };
  QTest::mouseClick(&m_window->m_startButton, Qt::LeftButton);

  // One failure, then the run ended at the list's new end and closed as usual.
  QCOMPARE(answers.notices.size(), std::size_t{2});
  QCOMPARE(answers.notices[0].text, ShownText(texts::kCopyFailed));
  QCOMPARE(answers.notices[1].text, ShownText(texts::kCompletion));
  QVERIFY(QFile::exists(folders[0] + QStringLiteral("kept.txt")));
  QVERIFY(!QFile::exists(folders[1] + QStringLiteral("kept.txt")));
  QVERIFY(!QFile::exists(folders[2] + QStringLiteral("kept.txt")));
  QCOMPARE(m_window->m_folderCounter.text(), QStringLiteral("0"));
}

QTEST_MAIN(MainWindowHotKeyTest)
#include "main_window_hot_key_test.moc"
