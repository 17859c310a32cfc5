// Files and folders dropped on the two lists from a file manager: what the lists,
// counters and notices show afterwards is what the file dialog and the folder
// browser would have left, and anything else is refused by the drop cursor and
// changes nothing.
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "main_window_test_support.h"
#include "ui/windows/main_window.h"
#include "ui/windows/main_window_description.h"

using tressel::ui::MainWindow;
using tressel::ui::persianMainWindowDescription;

namespace {

constexpr int kCopyMoveLink = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// What a window shows of its lists, counters and notices.
struct Shown {
  QStringList files;  // path|name per row
  QStringList folders;
  QString file_counter;
  QString folder_counter;
  QStringList notices;  // title|text

  bool operator==(const Shown&) const = default;
};

// Names the difference in a failure message.
char* toString(const Shown& shown) {
  return QTest::toString(QStringLiteral("files [%1] %2, folders [%3] %4, notices [%5]")
                             .arg(shown.files.join(QLatin1Char(',')), shown.file_counter,
                                  shown.folders.join(QLatin1Char(',')), shown.folder_counter,
                                  shown.notices.join(QLatin1Char(','))));
}

Shown ShownBy(MainWindow& window, const DialogAnswers& answers) {
  Shown shown;
  const QAbstractItemModel& files = *window.m_fileList.model();
  for (int row = 0; row < files.rowCount(); ++row) {
    shown.files.append(files.index(row, 0).data().toString() + QLatin1Char('|') +
                       files.index(row, 1).data().toString());
  }
  const QAbstractItemModel& folders = *window.m_folderList.model();
  for (int row = 0; row < folders.rowCount(); ++row) {
    shown.folders.append(folders.index(row, 0).data().toString());
  }
  shown.file_counter = window.m_fileCounter.text();
  shown.folder_counter = window.m_folderCounter.text();
  for (const SeenNotice& notice : answers.notices) {
    shown.notices.append(notice.title + QLatin1Char('|') + notice.text);
  }
  return shown;
}

// The window as a user finds it after some work: a row and an entry in place.
std::unique_ptr<MainWindow> WindowWithEntries() {
  auto window = std::make_unique<MainWindow>(persianMainWindowDescription());
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) {
    return nullptr;
  }
  window->sourceFiles().AppendRow("/before/old.txt");
  window->folders().Append("/before/kept/");
  window->showViews();
  return window;
}

// The outcome of one drag over a list and its drop.
struct DropOutcome {
  bool enter_accepted = false;
  bool move_accepted = false;
  bool drop_accepted = false;
  Qt::DropAction drop_action = Qt::IgnoreAction;
};

// Drags `data` onto the middle of `view` and drops it, as the window system
// delivers a drag from another program.
DropOutcome DragAndDrop(QAbstractItemView& view, QMimeData& data, Qt::DropActions actions) {
  QWidget& target = *view.viewport();
  const QPoint middle = target.rect().center();
  DropOutcome outcome;
  QDragEnterEvent enter(middle, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &enter);
  outcome.enter_accepted = enter.isAccepted();
  QDragMoveEvent move(middle + QPoint(3, 2), actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &move);
  outcome.move_accepted = move.isAccepted();
  QDropEvent drop(QPointF(middle + QPoint(3, 2)), actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &drop);
  outcome.drop_accepted = drop.isAccepted();
  outcome.drop_action = drop.dropAction();
  // What the drop does runs from the event loop, after the drag has ended.
  QTest::qWait(20);
  return outcome;
}

}  // namespace

class ListDropsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void dropsDoWhatTheDialogsDoOrNothing_data();
  void dropsDoWhatTheDialogsDoOrNothing();
  void droppedFilesLeaveTheProgressBarsAlone();

 private:
  QString Path(const QString& relative) const { return m_dir.filePath(relative); }

  QTemporaryDir m_dir;
};

void ListDropsTest::initTestCase() {
  QVERIFY(EnterFolderWithModuleFile());
}

void ListDropsTest::init() {
  QVERIFY(m_dir.isValid());
  QDir root(m_dir.path());
  for (const char* folder :
       {"files", "tree/A/A1", "tree/A/A2", "tree/B", "tree/.hidden/C", "empty"}) {
    QVERIFY(root.mkpath(QString::fromLatin1(folder)));
  }
  for (const QString& file :
       {QStringLiteral("files/a.txt"), QStringLiteral("files/b.bin"),
        QStringLiteral(u"files/with space فایل.txt"), QStringLiteral("tree/file.txt")}) {
    QFile created(Path(file));
    QVERIFY(created.open(QIODevice::WriteOnly));
  }
}

void ListDropsTest::dropsDoWhatTheDialogsDoOrNothing_data() {
  QTest::addColumn<bool>("on_folder_list");
  // Dragged entries as file URLs, relative to the test's folder.
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<QString>("text");         // plain text dragged along, if any
  QTest::addColumn<QString>("foreign_url");  // a URL that names no local file, if any
  QTest::addColumn<int>("actions");          // what the dragging program allows
  QTest::addColumn<bool>("accepted");
  // What the dialog would be given instead: the file dialog's names in "files",
  // or the folder chosen in the browser.
  QTest::addColumn<QStringList>("dialog_choice");

  const QString none;
  const QString a = QStringLiteral("files/a.txt");
  const QString b = QStringLiteral("files/b.bin");
  const QString persian = QStringLiteral(u"files/with space فایل.txt");
  QTest::newRow("files on the source list")
      << false << QStringList{b, a} << none << none << kCopyMoveLink << true
      << QStringList{QStringLiteral("b.bin"), QStringLiteral("a.txt")};
  QTest::newRow("a name with blanks and Persian letters")
      << false << QStringList{persian} << none << none << kCopyMoveLink << true
      << QStringList{QStringLiteral(u"with space فایل.txt")};
  QTest::newRow("files with the text a file manager adds")
      << false << QStringList{a} << Path(a) << none << kCopyMoveLink << true
      << QStringList{QStringLiteral("a.txt")};
  QTest::newRow("a copy-only drag")
      << false << QStringList{a} << none << none << int(Qt::CopyAction) << true
      << QStringList{QStringLiteral("a.txt")};
  QTest::newRow("one folder on the destination list")
      << true << QStringList{QStringLiteral("tree")} << none << none << kCopyMoveLink << true
      << QStringList{QStringLiteral("tree")};
  QTest::newRow("one folder with a trailing slash")
      << true << QStringList{QStringLiteral("tree/")} << none << none << kCopyMoveLink << true
      << QStringList{QStringLiteral("tree")};
  QTest::newRow("a folder without subfolders")
      << true << QStringList{QStringLiteral("empty")} << none << none << kCopyMoveLink << true
      << QStringList{QStringLiteral("empty")};
  QTest::newRow("a hidden folder's own subfolders")
      << true << QStringList{QStringLiteral("tree/.hidden")} << none << none << kCopyMoveLink
      << true << QStringList{QStringLiteral("tree/.hidden")};

  const QStringList nothing;
  QTest::newRow("several folders on the destination list")
      << true << QStringList{QStringLiteral("tree"), QStringLiteral("empty")} << none << none
      << kCopyMoveLink << false << nothing;
  QTest::newRow("a folder on the source list") << false << QStringList{QStringLiteral("tree")}
                                               << none << none << kCopyMoveLink << false << nothing;
  QTest::newRow("files and a folder on the source list")
      << false << QStringList{a, QStringLiteral("tree")} << none << none << kCopyMoveLink << false
      << nothing;
  QTest::newRow("a file on the destination list")
      << true << QStringList{a} << none << none << kCopyMoveLink << false << nothing;
  QTest::newRow("a folder and a file on the destination list")
      << true << QStringList{QStringLiteral("tree"), a} << none << none << kCopyMoveLink << false
      << nothing;
  QTest::newRow("plain text naming a folder") << true << nothing << Path(QStringLiteral("tree"))
                                              << none << kCopyMoveLink << false << nothing;
  QTest::newRow("plain text naming a file")
      << false << nothing << Path(a) << none << kCopyMoveLink << false << nothing;
  QTest::newRow("a web address on the source list")
      << false << nothing << none << QStringLiteral("https://tressel.test/a.txt") << kCopyMoveLink
      << false << nothing;
  QTest::newRow("a web address beside a file")
      << false << QStringList{a} << none << QStringLiteral("https://tressel.test/a.txt")
      << kCopyMoveLink << false << nothing;
  QTest::newRow("a file that does not exist")
      << false << QStringList{QStringLiteral("files/missing.txt")} << none << none << kCopyMoveLink
      << false << nothing;
  QTest::newRow("a folder that does not exist")
      << true << QStringList{QStringLiteral("missing")} << none << none << kCopyMoveLink << false
      << nothing;
  // Taking a move would let the dragging program delete the originals.
  QTest::newRow("a move-only drag of files")
      << false << QStringList{a} << none << none << int(Qt::MoveAction) << false << nothing;
  QTest::newRow("a link-only drag of a folder")
      << true << QStringList{QStringLiteral("tree")} << none << none << int(Qt::LinkAction) << false
      << nothing;
}

void ListDropsTest::dropsDoWhatTheDialogsDoOrNothing() {
  QFETCH(bool, on_folder_list);
  QFETCH(QStringList, entries);
  QFETCH(QString, text);
  QFETCH(QString, foreign_url);
  QFETCH(int, actions);
  QFETCH(bool, accepted);
  QFETCH(QStringList, dialog_choice);

  QMimeData data;
  QList<QUrl> urls;
  for (const QString& entry : entries) {
    urls.append(QUrl::fromLocalFile(Path(entry)));
  }
  if (!foreign_url.isEmpty()) {
    urls.append(QUrl(foreign_url));
  }
  if (!urls.isEmpty()) {
    data.setUrls(urls);
  }
  if (!text.isEmpty()) {
    data.setText(text);
  }

  Shown before;
  Shown dropped;
  DropOutcome outcome;
  {
    auto window = WindowWithEntries();
    QVERIFY(window);
    DialogAnswers answers;
    before = ShownBy(*window, answers);
    QAbstractItemView& list =
        on_folder_list ? static_cast<QAbstractItemView&>(window->m_folderList) : window->m_fileList;
    outcome = DragAndDrop(list, data, Qt::DropActions(actions));
    dropped = ShownBy(*window, answers);
    QCOMPARE(answers.open_file_count, 0);
    QCOMPARE(answers.folder_browser_count, 0);
    QCOMPARE(answers.other_dialogs, 0);
    QVERIFY(answers.failures.isEmpty());
  }

  // The drop cursor tells the user before the drop whether the list takes it.
  QCOMPARE(outcome.enter_accepted, accepted);
  QCOMPARE(outcome.move_accepted, accepted);
  QCOMPARE(outcome.drop_accepted, accepted);
  if (!accepted) {
    QCOMPARE(dropped, before);
    return;
  }
  QCOMPARE(outcome.drop_action, Qt::CopyAction);
  QVERIFY(dropped != before);

  // The same choice made in the dialog, in a window in the same state.
  auto window = WindowWithEntries();
  QVERIFY(window);
  DialogAnswers answers;
  if (on_folder_list) {
    answers.folder_browser = ChooseFolder(Path(dialog_choice.front()));
    QTest::mouseClick(&window->m_chooseFolderButton, Qt::LeftButton);
    QCOMPARE(answers.folder_browser_count, 1);
  } else {
    answers.open_file = ChooseFiles(Path(QStringLiteral("files")), dialog_choice);
    QTest::mouseClick(&window->m_addFilesButton, Qt::LeftButton);
    QCOMPARE(answers.open_file_count, 1);
  }
  QCOMPARE(dropped, ShownBy(*window, answers));
}

void ListDropsTest::droppedFilesLeaveTheProgressBarsAlone() {
  // The bars go back to 0 when the add-file button is clicked, before its dialog
  // opens; a drop opens no dialog and leaves them showing the last run.
  auto window = WindowWithEntries();
  QVERIFY(window);
  DialogAnswers answers;
  window->folderProgress().SetPosition(40);
  window->fileProgress().SetPosition(70);
  window->showViews();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(Path(QStringLiteral("files/a.txt")))});
  const DropOutcome outcome = DragAndDrop(window->m_fileList, data, Qt::CopyAction);
  QVERIFY(outcome.drop_accepted);
  QCOMPARE(window->m_fileList.model()->rowCount(), 2);
  QCOMPARE(window->m_fileCounter.text(), QStringLiteral("2"));
  QCOMPARE(window->m_folderProgressBar.value(), 40);
  QCOMPARE(window->m_fileProgressBar.value(), 70);
}

QTEST_MAIN(ListDropsTest)
#include "list_drops_test.moc"
