#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/notices/notice_texts.h"
#include "main_window_test_support.h"
#include "ui/windows/main_window.h"
#include "ui/windows/main_window_description.h"
#include "x_test_support.h"

using tressel::ui::PersianMasterDescription;
using tressel::ui::TFrmMaster;
namespace texts = tressel::core::texts;

// F6 and F7 pressed on the X server reach the window's lists: the hot keys are
// held system-wide, so xdotool's presses go to the window whatever has the focus,
// also while one of its notices is open.
class FrmMasterHotKeyTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void f6ListsTheFolderOnTheClipboard();
  void f7AppendsTheClipboardTextAsItIs();
  void hotKeysActWhileANoticeIsOpen();
  void f6DuringACopyRunShortensTheRun();

 private:
  QStringList MakeTree();
  QStringList Entries() const;
  static void Press(const char* key);

  QTemporaryDir dir_;
  std::unique_ptr<TFrmMaster> window_;
};

void FrmMasterHotKeyTest::initTestCase() {
  QVERIFY(dir_.isValid());
  QVERIFY(EnterFolderWithModuleFile());
}

void FrmMasterHotKeyTest::init() {
  {
    // Creating the window raises no notice.
    DialogAnswers answers;
    window_ = std::make_unique<TFrmMaster>(PersianMasterDescription());
    QVERIFY(answers.notices.empty());
    QVERIFY2(answers.failures.isEmpty(), qPrintable(answers.failures.join(QLatin1Char('|'))));
  }
  QVERIFY(window_->JvApplicationHotKey1 && window_->JvApplicationHotKey1->registered());
  QVERIFY(window_->JvApplicationHotKey2 && window_->JvApplicationHotKey2->registered());
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void FrmMasterHotKeyTest::cleanup() {
  window_.reset();
  QDir(dir_.path()).removeRecursively();
  QDir().mkpath(dir_.path());
}

// tree/A, tree/A/A1, tree/B and a hidden tree/.h; returns the listed entries.
QStringList FrmMasterHotKeyTest::MakeTree() {
  const QString tree = dir_.filePath(QStringLiteral("tree"));
  for (const char* folder : {"A/A1", "B", ".h/C"}) {
    QDir(tree).mkpath(QString::fromLatin1(folder));
  }
  return {tree + QStringLiteral("/A/"), tree + QStringLiteral("/A/A1/"),
          tree + QStringLiteral("/B/")};
}

QStringList FrmMasterHotKeyTest::Entries() const {
  QStringList entries;
  const QAbstractItemModel& model = *window_->ListFolder.model();
  for (int row = 0; row < model.rowCount(); ++row) {
    entries.append(model.index(row, 0).data().toString());
  }
  return entries;
}

void FrmMasterHotKeyTest::Press(const char* key) {
  QVERIFY(Xdotool({QStringLiteral("key"), QString::fromLatin1(key)}));
}

void FrmMasterHotKeyTest::f6ListsTheFolderOnTheClipboard() {
  const QStringList expected = MakeTree();
  DialogAnswers answers;
  QGuiApplication::clipboard()->setText(dir_.filePath(QStringLiteral("tree")));
  Press("F6");
  QTRY_COMPARE(Entries(), expected);
  QCOMPARE(window_->Label1.text(), QStringLiteral("3"));

  // A clipboard text that names no folder empties the list, without a notice.
  QGuiApplication::clipboard()->setText(QStringLiteral("\"") + dir_.path() + QStringLiteral("\""));
  Press("F6");
  QTRY_COMPARE(Entries(), QStringList());
  QCOMPARE(window_->Label1.text(), QStringLiteral("0"));
  QVERIFY(answers.notices.empty());
}

void FrmMasterHotKeyTest::f7AppendsTheClipboardTextAsItIs() {
  DialogAnswers answers;
  const QString text = QStringLiteral(u" no folder\\ at all  ");
  QGuiApplication::clipboard()->setText(text);
  Press("F7");
  QTRY_COMPARE(Entries(), QStringList{text});
  Press("F7");
  QTRY_COMPARE(Entries(), (QStringList{text, text}));
  QCOMPARE(window_->Label1.text(), QStringLiteral("2"));
  QVERIFY(answers.notices.empty());
}

void FrmMasterHotKeyTest::hotKeysActWhileANoticeIsOpen() {
  const QStringList expected = MakeTree();
  DialogAnswers answers;
  answers.show_notices = true;
  answers.during_notice = [&](const SeenNotice&) {
    // The notice is modal: the window takes no input, but the keys still act.
    QVERIFY(QApplication::activeModalWidget() != nullptr);
    QGuiApplication::clipboard()->setText(dir_.filePath(QStringLiteral("tree")));
    Press("F6");
    QTRY_COMPARE(Entries(), expected);
    QGuiApplication::clipboard()->setText(QStringLiteral("/extra/"));
    Press("F7");
    QTRY_COMPARE(Entries().size(), 4);
  };
  // Start with empty lists raises the refusal notice.
  QTest::mouseClick(&window_->Start, Qt::LeftButton);
  QCOMPARE(answers.notices.size(), std::size_t{1});
  QCOMPARE(answers.notices.front().text, ShownText(texts::kNoFileSelected));
  QCOMPARE(answers.notices_not_shown, 0);
  QCOMPARE(Entries(), expected + QStringList{QStringLiteral("/extra/")});
  QCOMPARE(window_->Label1.text(), QStringLiteral("4"));
}

void FrmMasterHotKeyTest::f6DuringACopyRunShortensTheRun() {
  // Sources: one that is gone by the time of the run (its copy fails, which opens
  // an error notice), then one that copies.
  const QString sources = dir_.filePath(QStringLiteral("sources"));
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
    dialog.selectFile(dir_.filePath(QStringLiteral("tree")));
    return static_cast<int>(QDialog::Accepted);
  };
  QTest::mouseClick(&window_->FileAdd, Qt::LeftButton);
  QTest::mouseClick(&window_->FolderAdd, Qt::LeftButton);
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
  QTest::mouseClick(&window_->Start, Qt::LeftButton);

  // One failure, then the run ended at the list's new end and closed as usual.
  QCOMPARE(answers.notices.size(), std::size_t{2});
  QCOMPARE(answers.notices[0].text, ShownText(texts::kCopyFailed));
  QCOMPARE(answers.notices[1].text, ShownText(texts::kCompletion));
  QVERIFY(QFile::exists(folders[0] + QStringLiteral("kept.txt")));
  QVERIFY(!QFile::exists(folders[1] + QStringLiteral("kept.txt")));
  QVERIFY(!QFile::exists(folders[2] + QStringLiteral("kept.txt")));
  QCOMPARE(window_->Label1.text(), QStringLiteral("0"));
}

QTEST_MAIN(FrmMasterHotKeyTest)
#include "main_window_hot_key_test.moc"
