// Modules that would hurt the start: a FIFO or an oversized file beside the
// executable cannot be loaded, and the Persian windows appear at once.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "core/startup/language_module.h"
#include "ui/startup/window_variants.h"

using tressel::core::kLargestModuleFile;
using tressel::ui::WindowVariants;

// Makes an entry Tressel.ENU in the folder it is given.
using EntryMaker = std::function<void(const QDir&)>;

namespace {

// The carried module with blanks after it up to `size` bytes: still a module as JSON.
QByteArray paddedTo(qsizetype size) {
  QByteArray bytes = tressel::ui::embeddedModuleBytes();
  return bytes + QByteArray(size - bytes.size(), ' ');
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write %s", qPrintable(path));
  }
}

}  // namespace

class HostileModulesTest : public QObject {
  Q_OBJECT

 private slots:
  void chosenBesideTheExecutable_data();
  void chosenBesideTheExecutable();
};

void HostileModulesTest::chosenBesideTheExecutable_data() {
  QTest::addColumn<EntryMaker>("make");
  QTest::addColumn<bool>("english");
  const auto file = [](QByteArray bytes) {
    return EntryMaker([bytes](const QDir& dir) { writeFile(dir.filePath("Tressel.ENU"), bytes); });
  };
  const qsizetype largest = static_cast<qsizetype>(kLargestModuleFile);
  QTest::newRow("the module as carried") << file(tressel::ui::embeddedModuleBytes()) << true;
  QTest::newRow("the module grown to the largest size") << file(paddedTo(largest)) << true;
  QTest::newRow("the module grown one byte over") << file(paddedTo(largest + 1)) << false;
  QTest::newRow("a folder") << EntryMaker([](const QDir& dir) { dir.mkdir("Tressel.ENU"); })
                            << false;
#ifdef Q_OS_UNIX
  QTest::newRow("a FIFO without a writer") << EntryMaker([](const QDir& dir) {
    if (::mkfifo(qPrintable(dir.filePath("Tressel.ENU")), 0666) != 0) {
      qFatal("cannot make a FIFO");
    }
  }) << false;
  QTest::newRow("a link to the module") << EntryMaker([](const QDir& dir) {
    writeFile(dir.filePath("module.json"), tressel::ui::embeddedModuleBytes());
    QFile::link(dir.filePath("module.json"), dir.filePath("Tressel.ENU"));
  }) << true;
#endif
}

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
  QCOMPARE(chosen.mainWindow.folderCounterBox,
           english ? QRect(432, 528, 8, 13)
                   : tressel::ui::builtInVariants().mainWindow.folderCounterBox);
}

QTEST_MAIN(HostileModulesTest)
#include "hostile_modules_test.moc"
