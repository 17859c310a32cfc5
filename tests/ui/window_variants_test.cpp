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
using tressel::ui::WindowVariants;

namespace {

WindowVariants English() {
  auto variants = tressel::ui::ParseLanguageModule(tressel::ui::EmbeddedModuleBytes());
  if (!variants) {
    qFatal("the embedded module does not parse");
  }
  return *variants;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write %s", qPrintable(path));
  }
}

LanguagePreferences Prefer(const char* language) {
  return {std::nullopt, {language}, language};
}

}  // namespace

class WindowVariantsTest : public QObject {
  Q_OBJECT

 private slots:
  void theEnglishMasterDescription();
  void theEnglishAboutDescription();
  void thePersianVariantIsBuiltIn();
  void aMissingResourceIsNamed();
  void damagedModulesAreRejected_data();
  void damagedModulesAreRejected();
  void chooseForARun_data();
  void chooseForARun();
  void firstStartWritesTheWholeModule();
  void aFileOfAnyContentMeansNoWrite_data();
  void aFileOfAnyContentMeansNoWrite();
  void aFolderOfThatNameCannotBeCreated();
  void aMissingResourceWritesNothing();
};

void WindowVariantsTest::theEnglishMasterDescription() {
  const auto d = English().master;
  QCOMPARE(d.direction, Qt::LeftToRight);
  QCOMPARE(d.caption, QStringLiteral("Tressel"));
  QCOMPARE(d.start, QStringLiteral("Start"));
  QCOMPARE(d.file_add, QStringLiteral("Add File"));
  QCOMPARE(d.file_del, QStringLiteral("Delete Files"));
  QCOMPARE(d.folder_add, QStringLiteral("Choose a destination folder"));
  QCOMPARE(d.folder_list_clear, QStringLiteral(u"Clean\u00A0Destination Folder List"));
  QCOMPARE(d.about, QStringLiteral("About"));
  QCOMPARE(d.folder_counter_caption, QStringLiteral("The number of the selected folder:"));
  QCOMPARE(d.file_counter_caption, QStringLiteral("The number of selected files:"));
  QCOMPARE(d.folder_progress_caption, QStringLiteral("Progress"));
  QCOMPARE(d.file_progress_caption, QStringLiteral("File copy progress"));
  QCOMPARE(d.f6_hint, QStringLiteral("F6 Select the folder with the path to clipboard"));
  QCOMPARE(d.f7_hint, QStringLiteral("F7 Add a path to the clipboard list"));
  QCOMPARE(d.path_header, QStringLiteral("Direction"));
  QCOMPARE(d.name_header, QStringLiteral("File Name"));
  QCOMPARE(d.folder_counter_box.topLeft(), QPoint(432, 528));
  QCOMPARE(d.folder_counter_caption_box.topLeft(), QPoint(248, 528));
  QCOMPARE(d.file_counter_box.topLeft(), QPoint(160, 528));
  QCOMPARE(d.file_counter_caption_box.topLeft(), QPoint(8, 528));
  QCOMPARE(d.f6_hint_box.topLeft(), QPoint(264, 272));
  QCOMPARE(d.f7_hint_box.topLeft(), QPoint(16, 272));
  QCOMPARE(d.notices.error_title, QStringLiteral("Error"));
  QCOMPARE(d.notices.warning_title, QStringLiteral("Warning"));
  QCOMPARE(d.notices.ok_caption, QStringLiteral("OK"));
}

void WindowVariantsTest::theEnglishAboutDescription() {
  const auto d = English().about;
  QCOMPARE(d.direction, Qt::LeftToRight);
  QCOMPARE(d.caption, QString(65, QLatin1Char(' ')) + "About" + QString(66, QLatin1Char(' ')));
  QCOMPARE(d.title, QStringLiteral("Tressel  "));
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
  const WindowVariants persian = tressel::ui::BuiltInVariants();
  QCOMPARE(persian.master.direction, Qt::RightToLeft);
  QCOMPARE(persian.about.direction, Qt::RightToLeft);
  QCOMPARE(persian.about.memo.size(), 10);
  QCOMPARE(persian.about.memo[1], QStringLiteral(u"نوشتم"));
  QCOMPARE(persian.about.memo[8], QStringLiteral(u"آرش کریمی"));
  QVERIFY(persian.about.memo[0].endsWith(QStringLiteral("(harborlight.test)")));
}

void WindowVariantsTest::aMissingResourceIsNamed() {
  try {
    tressel::ui::EmbeddedModuleBytes(QStringLiteral(":/no/such/resource"));
    QFAIL("no failure raised");
  } catch (const tressel::core::ModuleFailure& failure) {
    QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("Resource EN not found"));
  }
}

void WindowVariantsTest::damagedModulesAreRejected_data() {
  QTest::addColumn<QByteArray>("bytes");
  const QByteArray good = tressel::ui::EmbeddedModuleBytes();
  QTest::newRow("empty") << QByteArray();
  QTest::newRow("cut in half") << good.left(good.size() / 2);
  QTest::newRow("binary noise") << QByteArray(4096, '\xC7');
  QTest::newRow("another format") << QByteArray(good).replace("Tressel interface-language module",
                                                              "Something else entirely");
  QTest::newRow("a later format") << QByteArray(good).replace("\"formatVersion\": 1",
                                                              "\"formatVersion\": 2");
  QTest::newRow("a text missing") << QByteArray(good).replace("\"FileDel\": \"Delete Files\",", "");
  QTest::newRow("a text of the wrong kind") << QByteArray(good).replace("\"Delete Files\"", "17");
  QTest::newRow("an unknown direction")
      << QByteArray(good).replace("\"BiDiMode\": \"LeftToRight\"", "\"BiDiMode\": \"Upwards\"");
  QTest::newRow("a box of three numbers")
      << QByteArray(good).replace("432,\n        528,\n        8,", "432,\n        528,");
  QTest::newRow("nine memo lines") << QByteArray(good).replace("\"Fast copy in a folder\",", "");
  QTest::newRow("a JSON list") << QByteArray("[1, 2, 3]");
}

void WindowVariantsTest::damagedModulesAreRejected() {
  QFETCH(QByteArray, bytes);
  QVERIFY(bytes != tressel::ui::EmbeddedModuleBytes());
  QVERIFY(!tressel::ui::ParseLanguageModule(bytes).has_value());
}

void WindowVariantsTest::chooseForARun_data() {
  QTest::addColumn<QString>("module_name");  // empty: none
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("executable");
  QTest::addColumn<QString>("language");
  QTest::addColumn<bool>("english");
  const QByteArray good = tressel::ui::EmbeddedModuleBytes();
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
  const WindowVariants chosen = tressel::ui::ChooseWindowVariants(
      dir.filePath(executable).toStdString(), Prefer(qPrintable(language)));
  QCOMPARE(chosen.master.direction, english ? Qt::LeftToRight : Qt::RightToLeft);
  QCOMPARE(chosen.about.direction, english ? Qt::LeftToRight : Qt::RightToLeft);
  QCOMPARE(chosen.master.start, english ? QStringLiteral("Start") : QStringLiteral(u"آغاز عملیات"));
  QCOMPARE(chosen.about.memo,
           english ? English().about.memo : tressel::ui::PersianAboutDescription().memo);
}

void WindowVariantsTest::firstStartWritesTheWholeModule() {
  InTemporaryDirectory here;
  QVERIFY(tressel::ui::WriteModuleOnFirstStart());
  QFile written(here.ModulePath());
  QVERIFY(written.open(QIODevice::ReadOnly));
  QCOMPARE(written.readAll(), tressel::ui::EmbeddedModuleBytes());
  QVERIFY(written.permissions().testFlag(QFileDevice::WriteOwner));
  // The next start finds it.
  QVERIFY(!tressel::ui::WriteModuleOnFirstStart());
}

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
  QVERIFY(!tressel::ui::WriteModuleOnFirstStart());
  QFile kept(here.ModulePath());
  QVERIFY(kept.open(QIODevice::ReadOnly));
  QCOMPARE(kept.readAll(), content);
}

void WindowVariantsTest::aFolderOfThatNameCannotBeCreated() {
  InTemporaryDirectory here;
  QVERIFY(QDir().mkdir(here.ModulePath()));
  try {
    tressel::ui::WriteModuleOnFirstStart();
    QFAIL("no failure raised");
  } catch (const tressel::core::ModuleFailure& failure) {
    QCOMPARE(QString::fromUtf8(failure.what()),
             QStringLiteral("Cannot create file \"%1\". Is a directory").arg(here.ModulePath()));
  }
}

void WindowVariantsTest::aMissingResourceWritesNothing() {
  InTemporaryDirectory here;
  QVERIFY_THROWS_EXCEPTION(tressel::core::ModuleFailure,
                           tressel::ui::WriteModuleOnFirstStart(QStringLiteral(":/absent")));
  QVERIFY(!QFile::exists(here.ModulePath()));
}

QTEST_MAIN(WindowVariantsTest)
#include "window_variants_test.moc"
