// The English module the program carries, reading it back, choosing the variants
// for a run, and the module step of a first start.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "core/startup/module_file.h"
#include "in_temporary_directory.h"
#include "ui/startup/first_start.h"
#include "ui/startup/window_variants.h"

using tressel::core::LanguagePreferences;
using tressel::ui::MainWindowDescription;
using tressel::ui::WindowVariants;

namespace {

// Parses the embedded module afresh on each call. A failed parse ends the whole run through
// qFatal, because QVERIFY only returns from the function it stands in and this one owes its caller
// a value. The optional is therefore filled by the time it is dereferenced.
WindowVariants English() {
  auto variants = tressel::ui::parseLanguageModule(tressel::ui::embeddedModuleBytes());
  if (!variants) {
    qFatal("the embedded module does not parse");
  }
  return *variants;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // The byte count catches a short write as well as a failed one. Empty content compares 0 with 0
  // and leaves an empty file behind, which the rows with empty files rely on. Returning closes the
  // file, so the bytes are on disk before the code under test looks for them.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write %s", qPrintable(path));
  }
}

// Puts the same name in the list and in the last field and leaves the first unset, so that a row's
// single language decides the choice.
LanguagePreferences Prefer(const char* language) {
  return {std::nullopt, {language}, language};
}

}  // namespace

// Qt Test calls the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row, so the two names must stay in
// step.
class WindowVariantsTest : public QObject {
  Q_OBJECT

 private slots:
  void theEnglishMainWindowDescription();
  void theEnglishAboutDescription();
  void thePersianVariantIsBuiltIn();
  void aMissingResourceIsNamed();
  void damagedModulesAreRejected_data();
  void damagedModulesAreRejected();
  void olderModulesStillLoad_data();
  void olderModulesStillLoad();
  void chooseForARun_data();
  void chooseForARun();
  void firstStartWritesTheWholeModule();
  void aFileOfAnyContentMeansNoWrite_data();
  void aFileOfAnyContentMeansNoWrite();
  void aFolderOfThatNameCannotBeCreated();
  void aMissingResourceWritesNothing();
};

void WindowVariantsTest::theEnglishMainWindowDescription() {
  const auto d = English().mainWindow;
  QCOMPARE(d.direction, Qt::LeftToRight);
  QCOMPARE(d.caption, QStringLiteral("Tressel"));
  QCOMPARE(d.start, QStringLiteral("Start"));
  QCOMPARE(d.addFiles, QStringLiteral("Add File"));
  QCOMPARE(d.deleteFiles, QStringLiteral("Delete Files"));
  QCOMPARE(d.chooseFolder, QStringLiteral("Choose a destination folder"));
  // A no-break space joins the first two words. An ordinary space would look the same here and
  // fail the comparison.
  QCOMPARE(d.clearFolders, QStringLiteral(u"Clean\u00A0Destination Folder List"));
  QCOMPARE(d.about, QStringLiteral("About"));
  QCOMPARE(d.folderCounterCaption, QStringLiteral("The number of the selected folder:"));
  QCOMPARE(d.fileCounterCaption, QStringLiteral("The number of selected files:"));
  QCOMPARE(d.folderProgressCaption, QStringLiteral("Progress"));
  QCOMPARE(d.fileProgressCaption, QStringLiteral("File copy progress"));
  QCOMPARE(d.folderHotKeyHint, QStringLiteral("F6 Select the folder with the path to clipboard"));
  QCOMPARE(d.appendHotKeyHint, QStringLiteral("F7 Add a path to the clipboard list"));
  QCOMPARE(d.pathHeader, QStringLiteral("Direction"));
  QCOMPARE(d.nameHeader, QStringLiteral("File Name"));
  // Only the corners are compared, so the sizes may change freely. Read from left to right, each
  // caption comes before its number in the row at 528: caption at 8, number at 160, then caption
  // at 248, number at 432.
  QCOMPARE(d.folderCounterBox.topLeft(), QPoint(432, 528));
  QCOMPARE(d.folderCounterCaptionBox.topLeft(), QPoint(248, 528));
  QCOMPARE(d.fileCounterBox.topLeft(), QPoint(160, 528));
  QCOMPARE(d.fileCounterCaptionBox.topLeft(), QPoint(8, 528));
  // The hints stand two pixels higher than the Persian design boxes' row would
  // put them, so that their descenders keep clear of the folder list; the progress
  // captions move left to make room for "File copy progress" before Start.
  QCOMPARE(d.folderHotKeyHintBox.topLeft(), QPoint(264, 270));
  QCOMPARE(d.appendHotKeyHintBox.topLeft(), QPoint(16, 270));
  // Both captions start at 409, four pixels left of the Persian 413. With its width of 84 the file
  // caption then ends at 493 instead of 497.
  QCOMPARE(d.folderProgressCaptionBox.topLeft(), QPoint(409, 552));
  QCOMPARE(d.fileProgressCaptionBox.topLeft(), QPoint(409, 576));
  QCOMPARE(d.notices.errorTitle, QStringLiteral("Error"));
  QCOMPARE(d.notices.warningTitle, QStringLiteral("Warning"));
  QCOMPARE(d.notices.okCaption, QStringLiteral("OK"));
}

void WindowVariantsTest::theEnglishAboutDescription() {
  const auto d = English().about;
  QCOMPARE(d.direction, Qt::LeftToRight);
  // The padding is part of the caption: 65 spaces, five letters and 66 spaces make 136 characters,
  // and one space more or less fails.
  QCOMPARE(d.caption, QString(65, QLatin1Char(' ')) + "About" + QString(66, QLatin1Char(' ')));
  QCOMPARE(d.title, QStringLiteral("Tressel  "));
  // The size is checked first because a failed QCOMPARE leaves the function, which keeps the
  // indexes up to 8 below within range.
  QCOMPARE(d.memo.size(), 10);
  QVERIFY(d.memo[0].contains(QStringLiteral("Kaveh Ahmadi")));
  QVERIFY(d.memo[0].endsWith(QStringLiteral("(harborlight.test webmaster)")));
  QCOMPARE(d.memo[7], QStringLiteral("tressel.test"));
  QCOMPARE(d.memo[8], QStringLiteral("Arash Karimi"));
  for (const QString& line : d.memo) {
    QVERIFY2(!line.contains(QLatin1Char('{')), qPrintable(line));  // every value put in
  }
}

void WindowVariantsTest::thePersianVariantIsBuiltIn() {
  // This variant comes from the program itself without parsing a module, which is why it can serve
  // as the fallback in chooseForARun.
  const WindowVariants persian = tressel::ui::builtInVariants();
  QCOMPARE(persian.mainWindow.direction, Qt::RightToLeft);
  QCOMPARE(persian.about.direction, Qt::RightToLeft);
  QCOMPARE(persian.language, QStringLiteral("fa"));
  QCOMPARE(persian.mainWindow.folderProgressCaptionBox, QRect(413, 552, 76, 13));
  QCOMPARE(persian.mainWindow.fileProgressCaptionBox, QRect(413, 576, 84, 13));
  QCOMPARE(persian.about.memo.size(), 10);
  QCOMPARE(persian.about.memo[1], QStringLiteral(u"نوشتم"));
  QCOMPARE(persian.about.memo[8], QStringLiteral(u"آرش کریمی"));
  QVERIFY(persian.about.memo[0].endsWith(QStringLiteral("(harborlight.test)")));
}

void WindowVariantsTest::aMissingResourceIsNamed() {
  try {
    // The message speaks of EN although another path was asked for, so callers cannot learn the
    // path from it. QFAIL returns rather than throws, so it does not end up in the handler below.
    tressel::ui::embeddedModuleBytes(QStringLiteral(":/no/such/resource"));
    QFAIL("no failure raised");
  } catch (const tressel::core::ModuleFailure& failure) {
    QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("Resource EN not found"));
  }
}

void WindowVariantsTest::damagedModulesAreRejected_data() {
  QTest::addColumn<QByteArray>("bytes");
  // Each edited row works on its own copy, so one row's damage does not reach the next. The
  // replacements match the module's text exactly, including spaces and line breaks; if its layout
  // changes, these patterns must change with it.
  const QByteArray good = tressel::ui::embeddedModuleBytes();
  QTest::newRow("empty") << QByteArray();
  QTest::newRow("cut in half") << good.left(good.size() / 2);
  // The byte 0xC7 opens a two-byte UTF-8 sequence, and another opening byte cannot complete it, so
  // this is not even valid text.
  QTest::newRow("binary noise") << QByteArray(4096, '\xC7');
  QTest::newRow("another format") << QByteArray(good).replace("Tressel interface-language module",
                                                              "Something else entirely");
  QTest::newRow("a later format") << QByteArray(good).replace("\"formatVersion\": 1",
                                                              "\"formatVersion\": 2");
  // The comma goes together with the entry. The JSON stays well formed, and the rejection is due
  // to the missing text rather than to a syntax error.
  QTest::newRow("a text missing") << QByteArray(good).replace("\"FileDel\": \"Delete Files\",", "");
  QTest::newRow("a text of the wrong kind") << QByteArray(good).replace("\"Delete Files\"", "17");
  QTest::newRow("an unknown direction")
      << QByteArray(good).replace("\"BiDiMode\": \"LeftToRight\"", "\"BiDiMode\": \"Upwards\"");
  // Takes the third of the four numbers out and leaves the last, so the list is still valid JSON
  // but too short for a box.
  QTest::newRow("a box of three numbers")
      << QByteArray(good).replace("432,\n        528,\n        8,", "432,\n        528,");
  // These boxes may be absent altogether, as olderModulesStillLoad shows, but one that is present
  // must be complete: a malformed box does not fall back to the design place.
  QTest::newRow("a progress caption's box of three numbers")
      << QByteArray(good).replace("409,\n        552,\n        76,", "409,\n        552,");
  QTest::newRow("nine memo lines") << QByteArray(good).replace("\"Fast copy in a folder\",", "");
  // Valid JSON whose top level is a list instead of an object.
  QTest::newRow("a JSON list") << QByteArray("[1, 2, 3]");
}

void WindowVariantsTest::damagedModulesAreRejected() {
  QFETCH(QByteArray, bytes);
  // A replacement that finds no match leaves the bytes as they were. This check reports such a
  // stale pattern as itself, instead of as a parser that accepts damage.
  QVERIFY(bytes != tressel::ui::embeddedModuleBytes());
  QVERIFY(!tressel::ui::parseLanguageModule(bytes).has_value());
}

void WindowVariantsTest::olderModulesStillLoad_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QRect>("folder_progress_caption");
  QTest::addColumn<QRect>("file_progress_caption");
  QTest::addColumn<QString>("language");
  const QByteArray good = tressel::ui::embeddedModuleBytes();
  const QRect folder_design = MainWindowDescription::kFolderProgressCaptionBox;
  const QRect file_design = MainWindowDescription::kFileProgressCaptionBox;
  QTest::newRow("as carried") << good << QRect(409, 552, 76, 13) << QRect(409, 576, 84, 13)
                              << "en-US";
  // Written before the progress captions could move: they stand at their design
  // places.
  QByteArray without_captions = good;
  // The search for the labels starts at the boxes, so that an earlier use of the same label names
  // is passed over.
  const qsizetype boxes = without_captions.indexOf("\"Boxes\"");
  const qsizetype from = without_captions.indexOf("\"Label5\"", boxes);
  const qsizetype to = without_captions.indexOf("\"Label7\"", boxes);
  // indexOf gives -1 for a missing key. The check rules that out and makes the length to - from
  // positive before the cut.
  QVERIFY(boxes > 0 && from > boxes && to > from);
  // Cuts from the first label up to the opening quote of "Label7", taking the separating comma
  // along, so what remains is still well-formed JSON.
  without_captions.remove(from, to - from);
  QTest::newRow("no progress caption boxes")
      << without_captions << folder_design << file_design << "en-US";
  // A module that does not name its language counts as en-US.
  QTest::newRow("no language named")
      << QByteArray(good).replace("\"language\": \"en-US\",", "") << QRect(409, 552, 76, 13)
      << QRect(409, 576, 84, 13) << "en-US";
}

void WindowVariantsTest::olderModulesStillLoad() {
  QFETCH(QByteArray, bytes);
  QFETCH(QRect, folder_progress_caption);
  QFETCH(QRect, file_progress_caption);
  QFETCH(QString, language);
  const std::optional<WindowVariants> variants = tressel::ui::parseLanguageModule(bytes);
  QVERIFY(variants.has_value());
  QCOMPARE(variants->mainWindow.folderProgressCaptionBox, folder_progress_caption);
  QCOMPARE(variants->mainWindow.fileProgressCaptionBox, file_progress_caption);
  QCOMPARE(variants->language, language);
  QCOMPARE(variants->mainWindow.start, QStringLiteral("Start"));
}

// English needs three things at once: a module named after the executable, content that parses,
// and the language en-US exactly. If one is missing, the Persian variant is chosen without an
// error. For example, an executable "Other" beside "Tressel.ENU" runs in Persian, but beside
// "Other.ENU" in English; en-GB is not close enough.
void WindowVariantsTest::chooseForARun_data() {
  QTest::addColumn<QString>("module_name");  // empty: none
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("executable");
  QTest::addColumn<QString>("language");
  QTest::addColumn<bool>("english");
  const QByteArray good = tressel::ui::embeddedModuleBytes();
  QTest::newRow("module, en-US") << "Tressel.ENU" << good << "Tressel"
                                 << "en-US" << true;
  QTest::newRow("module in other case") << "tressel.enu" << good << "Tressel"
                                        << "en-US" << true;
  QTest::newRow("module, fa-IR") << "Tressel.ENU" << good << "Tressel"
                                 << "fa-IR" << false;
  QTest::newRow("module, en-GB") << "Tressel.ENU" << good << "Tressel"
                                 << "en-GB" << false;
  QTest::newRow("module, C") << "Tressel.ENU" << good << "Tressel"
                             << "C" << false;
  // The content is unused here, as an empty name means that no file is written.
  QTest::newRow("no module") << "" << good << "Tressel"
                             << "en-US" << false;
  QTest::newRow("damaged module") << "Tressel.ENU" << good.left(100) << "Tressel"
                                  << "en-US" << false;
  QTest::newRow("empty module") << "Tressel.ENU" << QByteArray() << "Tressel"
                                << "en-US" << false;
  QTest::newRow("another name") << "Tressel.ENU" << good << "Other"
                                << "en-US" << false;
  QTest::newRow("another name's own module") << "Other.ENU" << good << "Other"
                                             << "en-US" << true;
}

void WindowVariantsTest::chooseForARun() {
  QFETCH(QString, module_name);
  QFETCH(QByteArray, content);
  QFETCH(QString, executable);
  QFETCH(QString, language);
  QFETCH(bool, english);
  QTemporaryDir dir;
  if (!module_name.isEmpty()) {
    WriteFile(dir.filePath(module_name), content);
  }
  // Only the path of the executable is passed; no such file is created, so the choice must rest on
  // the path alone. The buffer behind qPrintable lives until the end of this full expression,
  // which covers the call.
  const WindowVariants chosen = tressel::ui::chooseWindowVariants(
      dir.filePath(executable).toStdString(), Prefer(qPrintable(language)));
  // Both windows, the language and the texts are checked together, so a mixture of the two
  // variants would fail.
  QCOMPARE(chosen.mainWindow.direction, english ? Qt::LeftToRight : Qt::RightToLeft);
  QCOMPARE(chosen.about.direction, english ? Qt::LeftToRight : Qt::RightToLeft);
  // Qt's own texts follow the variant's language.
  QCOMPARE(chosen.language, english ? QStringLiteral("en-US") : QStringLiteral("fa"));
  QCOMPARE(chosen.mainWindow.start,
           english ? QStringLiteral("Start") : QStringLiteral(u"آغاز عملیات"));
  QCOMPARE(chosen.about.memo,
           english ? English().about.memo : tressel::ui::persianAboutDescription().memo);
}

void WindowVariantsTest::firstStartWritesTheWholeModule() {
  InTemporaryDirectory here;
  QVERIFY(tressel::ui::writeModuleOnFirstStart());
  QFile written(here.ModulePath());
  QVERIFY(written.open(QIODevice::ReadOnly));
  QCOMPARE(written.readAll(), tressel::ui::embeddedModuleBytes());
  // Qt resources are read-only, and a plain QFile::copy carries that permission over to the new
  // file. The owner must still be able to change the module.
  QVERIFY(written.permissions().testFlag(QFileDevice::WriteOwner));
  // The next start finds it.
  QVERIFY(!tressel::ui::writeModuleOnFirstStart());
}

// Existence decides, not content: even a file of 0 bytes counts as present.
void WindowVariantsTest::aFileOfAnyContentMeansNoWrite_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::newRow("empty") << QByteArray();
  QTest::newRow("one byte") << QByteArray("x");
  QTest::newRow("not a module") << QByteArray(70000, 'z');
}

void WindowVariantsTest::aFileOfAnyContentMeansNoWrite() {
  QFETCH(QByteArray, content);
  InTemporaryDirectory here;
  WriteFile(here.ModulePath(), content);
  QVERIFY(!tressel::ui::writeModuleOnFirstStart());
  QFile kept(here.ModulePath());
  QVERIFY(kept.open(QIODevice::ReadOnly));
  // Comparing the whole content shows that the file was neither replaced nor appended to.
  QCOMPARE(kept.readAll(), content);
}

void WindowVariantsTest::aFolderOfThatNameCannotBeCreated() {
  InTemporaryDirectory here;
  // A folder under the module's name does not count as a module already present: the call tries to
  // create the file and throws, where an existing file would make it return false.
  QVERIFY(QDir().mkdir(here.ModulePath()));
  try {
    tressel::ui::writeModuleOnFirstStart();
    QFAIL("no failure raised");
  } catch (const tressel::core::ModuleFailure& failure) {
    QCOMPARE(QString::fromUtf8(failure.what()),
             QStringLiteral("Cannot create file \"%1\". Is a directory").arg(here.ModulePath()));
  }
}

void WindowVariantsTest::aMissingResourceWritesNothing() {
  InTemporaryDirectory here;
  QVERIFY_THROWS_EXCEPTION(tressel::core::ModuleFailure,
                           tressel::ui::writeModuleOnFirstStart(QStringLiteral(":/absent")));
  // The resource has to be read before the file is created. An empty file left by a failed start
  // would count as present, and later starts would then not write the module.
  QVERIFY(!QFile::exists(here.ModulePath()));
}

// Q_OBJECT stands in a .cpp file here, so the moc output has to be included in this same file,
// after the class.
QTEST_MAIN(WindowVariantsTest)
#include "window_variants_test.moc"
