// The two list models under Qt's model checker: rows appended by the core reach
// the views only in batches, removals of scattered rows, resets and in-place edits.
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "ui/widgets/folder_list_model.h"
#include "ui/widgets/source_file_model.h"

using tressel::ui::FolderListModel;
using tressel::ui::SourceFileModel;

namespace {

// The tester is a child of the model and is deleted with it. It follows the model's signals, so it
// has to be attached before the first change; what it finds is reported as a failure of the
// running test.
void checkModel(QAbstractItemModel& model) {
  new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                               &model);
}

// Reads through data() as a view would, whereas PathAt asks the model directly; comparing both
// shows that they agree.
QString pathShownAt(const SourceFileModel& model, int row) {
  return model.data(model.index(row, SourceFileModel::kPathColumn)).toString();
}

}  // namespace

class ListModelsTest : public QObject {
  Q_OBJECT

 private slots:
  void folderRowsReachTheViewsInOneBatch();
  void clearingForgetsRowsNotYetShown();
  void removingRowsKeepsTheOthersInOrder_data();
  void removingRowsKeepsTheOthersInOrder();
  void removingShowsPendingRowsFirst();
  void editingAPathKeepsItsName();
};

// Count() includes rows at once, while rowCount() gives only those announced to the views;
// showAppended() closes the gap.
void ListModelsTest::folderRowsReachTheViewsInOneBatch() {
  FolderListModel model;
  checkModel(model);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  for (int i = 0; i < 5; ++i) {
    model.Append("/srv/" + std::to_string(i) + "/");
  }
  QCOMPARE(model.Count(), 5);
  QCOMPARE(model.rowCount(), 0);
  // Row 0 is stored but not yet announced, so the views must get no data for it.
  QVERIFY(!model.data(model.index(0, 0)).isValid());

  model.showAppended();
  QCOMPARE(model.rowCount(), 5);
  QCOMPARE(inserted.count(), 1);
  // Arguments 1 and 2 of rowsInserted are the first and last new row, so five rows in one batch
  // are 0 to 4.
  QCOMPARE(inserted.at(0).at(1).toInt(), 0);
  QCOMPARE(inserted.at(0).at(2).toInt(), 4);
  QCOMPARE(model.data(model.index(4, 0)).toString(), QStringLiteral("/srv/4/"));

  model.showAppended();  // nothing new: no announcement
  QCOMPARE(inserted.count(), 1);
  model.Append("/srv/5/");
  model.showAppended();
  QCOMPARE(inserted.count(), 2);
  // Only the new row 5 is announced; rows 0 to 4 are not inserted again.
  QCOMPARE(inserted.at(1).at(1).toInt(), 5);
  QCOMPARE(model.rowCount(), 6);
}

// Clear() must drop the waiting row as well as the shown one. If "/b/" survived, the next
// showAppended() would bring it back ahead of "/c/".
void ListModelsTest::clearingForgetsRowsNotYetShown() {
  FolderListModel model;
  checkModel(model);
  model.Append("/a/");
  model.showAppended();
  model.Append("/b/");
  model.Clear();
  QCOMPARE(model.Count(), 0);
  QCOMPARE(model.rowCount(), 0);
  model.Append("/c/");
  model.showAppended();
  QCOMPARE(model.rowCount(), 1);
  QCOMPARE(model.EntryAt(0), std::string("/c/"));
}

void ListModelsTest::removingRowsKeepsTheOthersInOrder_data() {
  QTest::addColumn<int>("rows");
  QTest::addColumn<int>("step");  // every step-th row is removed
  QTest::newRow("one run") << 10 << 1;
  // Rows 0, 3, 6 up to 18 go: 7 removed and 13 kept.
  QTest::newRow("a few scattered rows: one removal each") << 20 << 3;
  // Half of the 400 rows go, no two of them adjacent. The contents must come out the same
  // whichever way the model announces the removal.
  QTest::newRow("many scattered rows: one reset") << 400 << 2;
}

void ListModelsTest::removingRowsKeepsTheOthersInOrder() {
  QFETCH(int, rows);
  QFETCH(int, step);
  SourceFileModel model(QStringLiteral("Path"), QStringLiteral("Name"));
  checkModel(model);
  for (int i = 0; i < rows; ++i) {
    model.AppendRow("/src/" + std::to_string(i) + ".txt");
  }
  model.showAppended();
  std::vector<int> doomed;
  std::vector<std::string> kept;
  // Rows are collected in ascending order without duplicates. With 10 rows and step 1 the bounds
  // are 10 / 3 = 3 and 20 / 3 = 6, so rows 3, 4 and 5 go and seven stay.
  for (int i = 0; i < rows; ++i) {
    // With step 1 the middle third goes, as one run.
    const bool remove = step == 1 ? (i >= rows / 3 && i < 2 * rows / 3) : i % step == 0;
    if (remove) {
      doomed.push_back(i);
    } else {
      kept.push_back("/src/" + std::to_string(i) + ".txt");
    }
  }
  // The numbers are the rows' positions before the removal, not shifted for those already taken
  // out.
  model.RemoveEntries(doomed);
  QCOMPARE(model.Count(), static_cast<int>(kept.size()));
  QCOMPARE(model.rowCount(), model.Count());
  for (int i = 0; i < model.Count(); ++i) {
    QCOMPARE(model.PathAt(i), kept[static_cast<std::size_t>(i)]);
    QCOMPARE(pathShownAt(model, i), QString::fromStdString(kept[static_cast<std::size_t>(i)]));
  }
}

// Row 2 is still waiting when it is removed, and views can only be told of removing a row they
// know. So the waiting rows are shown first: one shown row becomes three, then two, without a call
// to showAppended() here.
void ListModelsTest::removingShowsPendingRowsFirst() {
  SourceFileModel model(QStringLiteral("Path"), QStringLiteral("Name"));
  checkModel(model);
  model.AppendRow("/a.txt");
  model.showAppended();
  model.AppendRow("/b.txt");
  model.AppendRow("/c.txt");
  const std::vector<int> last = {2};
  model.RemoveEntries(last);
  QCOMPARE(model.rowCount(), 2);
  QCOMPARE(pathShownAt(model, 1), QStringLiteral("/b.txt"));
}

// The name is not worked out again from an edited path: it stays "notes.txt" although the path now
// ends in "other.txt". Only the path column can be edited, and setData() must refuse the name
// column by itself, not just through the flags.
void ListModelsTest::editingAPathKeepsItsName() {
  SourceFileModel model(QStringLiteral("Path"), QStringLiteral("Name"));
  checkModel(model);
  model.AppendRow("/old/notes.txt");
  model.showAppended();
  const QModelIndex path = model.index(0, SourceFileModel::kPathColumn);
  const QModelIndex name = model.index(0, SourceFileModel::kNameColumn);
  QVERIFY(model.flags(path) & Qt::ItemIsEditable);
  QVERIFY(!(model.flags(name) & Qt::ItemIsEditable));
  QVERIFY(model.setData(path, QStringLiteral("/new/other.txt")));
  QVERIFY(!model.setData(name, QStringLiteral("x")));
  QCOMPARE(model.PathAt(0), std::string("/new/other.txt"));
  QCOMPARE(model.data(name).toString(), QStringLiteral("notes.txt"));
}

QTEST_MAIN(ListModelsTest)
#include "list_models_test.moc"
