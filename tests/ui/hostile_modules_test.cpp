// Modules that would hurt the start: label boxes at the int limits and texts of
// megabytes are damage, a FIFO or an oversized file beside the executable cannot be
// loaded (the Persian windows appear at once), and a label given any box keeps its
// sums within an int.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>
#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "core/startup/language_module.h"
#include "ui/startup/window_variants.h"
#include "ui/widgets/auto_size_label.h"

using tressel::core::kLargestModuleFile;
using tressel::core::kLongestModuleText;
using tressel::ui::WindowVariants;

// Makes an entry Tressel.ENU in the folder it is given.
using EntryMaker = std::function<void(const QDir&)>;

namespace {

// The carried module's box of Label1 as it is written there.
const QByteArray kFolderCounterBox = "432,\n        528,\n        8,\n        13";

// Puts `numbers` where the carried box stands and leaves the rest of the module as it was. The
// replacement may sit on one line, as JSON ignores the line breaks and blanks between numbers. If
// the searched text were gone, replace would change nothing and the rows would run on the
// undamaged module, so the run stops instead.
QByteArray withFolderCounterBox(const QByteArray& numbers) {
  const QByteArray good = tressel::ui::embeddedModuleBytes();
  if (!good.contains(kFolderCounterBox)) {
    qFatal("the carried module's box of Label1 has moved");
  }
  return QByteArray(good).replace(kFolderCounterBox, numbers);
}

// `carried` includes its quotation marks, and new ones are put around the x's, so `length` counts
// the text alone.
QByteArray withText(const QByteArray& carried, qsizetype length) {
  const QByteArray good = tressel::ui::embeddedModuleBytes();
  // Exactly one match is asked for: with none the module would stay whole, and with several
  // replace would change them all, so a row would no longer test a single text.
  if (good.count(carried) != 1) {
    qFatal("the carried module has not one %s", carried.constData());
  }
  return QByteArray(good).replace(carried, '"' + QByteArray(length, 'x') + '"');
}

// The carried module with blanks after it up to `size` bytes: still a module as JSON.
QByteArray paddedTo(qsizetype size) {
  // `size` must not be below the module's own length, since nothing is ever cut off.
  QByteArray bytes = tressel::ui::embeddedModuleBytes();
  return bytes + QByteArray(size - bytes.size(), ' ');
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // The byte count is checked too: a file cut short would be turned down as damage and hide what
  // the row is about.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write %s", qPrintable(path));
  }
}

// Signed like QByteArray's lengths, so that kLongest + 1 in the rows needs no further cast.
constexpr qsizetype kLongest = static_cast<qsizetype>(kLongestModuleText);

}  // namespace

class HostileModulesTest : public QObject {
  Q_OBJECT

 private slots:
  void damageIsRejected_data();
  void damageIsRejected();
  void theLimitsThemselvesLoad_data();
  void theLimitsThemselvesLoad();
  void chosenBesideTheExecutable_data();
  void chosenBesideTheExecutable();
  void aLabelKeepsItsSumsWithinAnInt_data();
  void aLabelKeepsItsSumsWithinAnInt();
};

// Each row spoils one number or one text and keeps the others as carried, so a rejection can only
// come from that value. That the unspoiled module loads is shown by the first row of
// theLimitsThemselvesLoad.
void HostileModulesTest::damageIsRejected_data() {
  QTest::addColumn<QByteArray>("bytes");
  // The number still fits an int, so reading it succeeds; the trouble would come later, as
  // 2147483647 + 8 for the right edge overflows.
  QTest::newRow("left at the int maximum") << withFolderCounterBox("2147483647, 528, 8, 13");
  QTest::newRow("left at the int minimum") << withFolderCounterBox("-2147483648, 528, 8, 13");
  QTest::newRow("top at the int maximum") << withFolderCounterBox("432, 2147483647, 8, 13");
  QTest::newRow("top at the int minimum") << withFolderCounterBox("432, -2147483648, 8, 13");
  QTest::newRow("width at the int maximum") << withFolderCounterBox("432, 528, 2147483647, 13");
  QTest::newRow("width at the int minimum") << withFolderCounterBox("432, 528, -2147483648, 13");
  QTest::newRow("height at the int maximum") << withFolderCounterBox("432, 528, 8, 2147483647");
  // One more than the 32767 that theLimitsThemselvesLoad accepts, which pins the limit to a single
  // step.
  QTest::newRow("left just beyond the reach") << withFolderCounterBox("32768, 528, 8, 13");
  // The range is symmetric: -32767 loads, -32768 does not.
  QTest::newRow("top just below the reach") << withFolderCounterBox("432, -32768, 8, 13");
  QTest::newRow("width just beyond the reach") << withFolderCounterBox("432, 528, 32768, 13");
  // Zero is still accepted as a height, so -1 is the first value refused.
  QTest::newRow("a negative height") << withFolderCounterBox("432, 528, 8, -1");
  // No check that the text was found is needed here: without a match the module would stay whole,
  // load, and make this row fail.
  QTest::newRow("a progress caption's box at the int maximum")
      << QByteArray(tressel::ui::embeddedModuleBytes())
             .replace("409,\n        552,", "2147483647,\n        552,");
  // 15 << 20 is 15 * 1048576 = 15728640 characters in a single text.
  QTest::newRow("a text of fifteen mebibytes") << withText("\"Delete Files\"", 15 << 20);
  // The same text with one x fewer loads in theLimitsThemselvesLoad. Each x is one byte and one
  // character, so the limit falls at the same place whichever is counted.
  QTest::newRow("a text one over the longest")
      << withText("\"The number of selected files:\"", kLongest + 1);
  QTest::newRow("a window caption one over the longest") << withText("\"Tressel  \"", kLongest + 1);
  QTest::newRow("a memo line one over the longest")
      << withText("\"Fast copy in a folder\"", kLongest + 1);
  QTest::newRow("a language one over the longest") << withText("\"en-US\"", kLongest + 1);
}

void HostileModulesTest::damageIsRejected() {
  QFETCH(QByteArray, bytes);
  QVERIFY(!tressel::ui::parseLanguageModule(bytes).has_value());
}

// Box and caption are both expected in each row, so a row that changes one also shows that the
// other came through untouched.
void HostileModulesTest::theLimitsThemselvesLoad_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QRect>("folderCounterBox");
  QTest::addColumn<QString>("fileCounterCaption");
  const QString caption = QStringLiteral("The number of selected files:");
  QTest::newRow("as carried") << tressel::ui::embeddedModuleBytes() << QRect(432, 528, 8, 13)
                              << caption;
  // Even the largest accepted values add up to only 32767 + 32767 = 65534, far inside an int.
  QTest::newRow("the far corner of the reach") << withFolderCounterBox("32767, 32767, 32767, 32767")
                                               << QRect(32767, 32767, 32767, 32767) << caption;
  QTest::newRow("the near corner of the reach")
      << withFolderCounterBox("-32767, -32767, 0, 0") << QRect(-32767, -32767, 0, 0) << caption;
  QTest::newRow("a text of the longest length")
      << withText("\"The number of selected files:\"", kLongest) << QRect(432, 528, 8, 13)
      << QString(kLongest, QLatin1Char('x'));
}

void HostileModulesTest::theLimitsThemselvesLoad() {
  QFETCH(QByteArray, bytes);
  QFETCH(QRect, folderCounterBox);
  QFETCH(QString, fileCounterCaption);
  const std::optional<WindowVariants> variants = tressel::ui::parseLanguageModule(bytes);
  // Ends the test function on failure, so the empty optional is never dereferenced below.
  QVERIFY(variants.has_value());
  QCOMPARE(variants->mainWindow.folderCounterBox, folderCounterBox);
  QCOMPARE(variants->mainWindow.fileCounterCaption, fileCounterCaption);
}

// `english` tells whether the entry is taken as the module; where it is false, the built-in
// Persian windows are expected.
void HostileModulesTest::chosenBesideTheExecutable_data() {
  QTest::addColumn<EntryMaker>("make");
  QTest::addColumn<bool>("english");
  // The bytes are captured by value because the maker runs later, in the test itself, when this
  // function's locals are gone.
  const auto file = [](QByteArray bytes) {
    return EntryMaker([bytes](const QDir& dir) { writeFile(dir.filePath("Tressel.ENU"), bytes); });
  };
  const qsizetype largest = static_cast<qsizetype>(kLargestModuleFile);
  QTest::newRow("the module as carried") << file(tressel::ui::embeddedModuleBytes()) << true;
  QTest::newRow("the module grown to the largest size") << file(paddedTo(largest)) << true;
  // Blanks after the JSON change nothing in its meaning, so between this row and the one before
  // only the size decides.
  QTest::newRow("the module grown one byte over") << file(paddedTo(largest + 1)) << false;
  QTest::newRow("a box at the int limit")
      << file(withFolderCounterBox("2147483647, 2147483647, 2147483647, 2147483647")) << false;
  QTest::newRow("a folder") << EntryMaker([](const QDir& dir) { dir.mkdir("Tressel.ENU"); })
                            << false;
#ifdef Q_OS_UNIX
  // Opening a FIFO for reading normally blocks until a writer appears, so a loader that simply
  // opened the entry would hang the start here.
  QTest::newRow("a FIFO without a writer") << EntryMaker([](const QDir& dir) {
    if (::mkfifo(qPrintable(dir.filePath("Tressel.ENU")), 0666) != 0) {
      qFatal("cannot make a FIFO");
    }
  }) << false;
  // What counts is the entry the link leads to: a link to a regular file loads, although the name
  // itself is no regular file.
  QTest::newRow("a link to the module") << EntryMaker([](const QDir& dir) {
    writeFile(dir.filePath("module.json"), tressel::ui::embeddedModuleBytes());
    QFile::link(dir.filePath("module.json"), dir.filePath("Tressel.ENU"));
  }) << true;
#endif
}

// The request passed in is the same for every row, so only the entry made beside the executable
// can change the outcome. The executable itself is never created; just its path is used.
void HostileModulesTest::chosenBesideTheExecutable() {
  QFETCH(EntryMaker, make);
  QFETCH(bool, english);
  QTemporaryDir dir;
  make(QDir(dir.path()));
  // Returns at once: a FIFO is never waited on.
  const WindowVariants chosen = tressel::ui::chooseWindowVariants(
      dir.filePath(QStringLiteral("Tressel")).toStdString(), {std::nullopt, {"en-US"}, "en-US"});
  QCOMPARE(chosen.mainWindow.direction, english ? Qt::LeftToRight : Qt::RightToLeft);
  QCOMPARE(chosen.language, english ? QStringLiteral("en-US") : QStringLiteral("fa"));
  // Direction, language and box must all come from the same source, so a module refused halfway
  // may not leave part of itself in the result.
  QCOMPARE(chosen.mainWindow.folderCounterBox,
           english ? QRect(432, 528, 8, 13)
                   : tressel::ui::builtInVariants().mainWindow.folderCounterBox);
}

void HostileModulesTest::aLabelKeepsItsSumsWithinAnInt_data() {
  QTest::addColumn<QRect>("box");
  QTest::addColumn<Qt::LayoutDirection>("direction");
  // Made from corners: QRect's own sums are not asked for here.
  QTest::newRow("right to left at the int maximum")
      << QRect(QPoint(INT_MAX - 1, INT_MAX - 1), QPoint(INT_MAX, INT_MAX)) << Qt::RightToLeft;
  QTest::newRow("left to right at the int maximum")
      << QRect(QPoint(INT_MAX - 1, INT_MAX - 1), QPoint(INT_MAX, INT_MAX)) << Qt::LeftToRight;
  QTest::newRow("right to left at the int minimum")
      << QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MIN + 1, INT_MIN + 1)) << Qt::RightToLeft;
  QTest::newRow("left to right at the int minimum")
      << QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MIN + 1, INT_MIN + 1)) << Qt::LeftToRight;
  // From INT_MIN to INT_MAX is 4294967296 columns, a width that no int can hold.
  QTest::newRow("right to left across all ints")
      << QRect(QPoint(INT_MIN, 0), QPoint(INT_MAX, 13)) << Qt::RightToLeft;
}

void HostileModulesTest::aLabelKeepsItsSumsWithinAnInt() {
  QFETCH(QRect, box);
  QFETCH(Qt::LayoutDirection, direction);
  // Declared before the label, so the label is destroyed first and leaves its parent before the
  // window would delete its children.
  QWidget window;
  tressel::ui::AutoSizeLabel label(QStringLiteral("The number of selected files:"), box, direction,
                                   &window);
  const QRect placed = label.geometry();
  // The label keeps its one-line width and stands on the side of its anchor that
  // its direction gives, its anchor on the side of the box it was given.
  QVERIFY(placed.width() > 0);
  QCOMPARE(placed.width(), label.sizeHint().width());
  if (direction == Qt::RightToLeft) {
    // Added in 64 bits so that the check itself cannot overflow. The anchor is one past the last
    // column: x 100 and width 40 give 140, while QRect::right() would say 139.
    QCOMPARE(qint64{placed.x()} + placed.width(), qint64{label.anchorX()});
  } else {
    QCOMPARE(placed.x(), label.anchorX());
  }
  // Only the sign is compared, as a label at the int limits may have to be moved inwards. In the
  // row across all ints the right edge is positive and the top is 0, so y must not be positive.
  QCOMPARE(label.anchorX() > 0, box.right() > 0);
  QCOMPARE(placed.y() > 0, box.top() > 0);
  // And again with a new text.
  label.setCaption(QStringLiteral("12345"));
  // The new width must be in place as soon as setCaption returns, with no event loop run in
  // between, and the label must not move vertically.
  QCOMPARE(label.geometry().width(), label.sizeHint().width());
  QCOMPARE(label.geometry().y(), placed.y());
}

QTEST_MAIN(HostileModulesTest)
#include "hostile_modules_test.moc"
