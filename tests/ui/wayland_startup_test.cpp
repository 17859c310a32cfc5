// The program itself on a Wayland desktop (wayland_bed.sh): started in a fresh
// folder without its module, it writes the module and starts anew, and the new copy
// holds F6 and F7 through the desktop portal while another program has the focus.
//
// The test watches the program from outside as a user would: its processes in
// /proc, its folder list over the accessibility bus (no tool looks into another
// program's Wayland window), the portal's sessions and the desktop's shortcuts over
// the session bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <cstring>
#include <optional>

#include "accessibility_bus.h"
#include "program_runs.h"
#include "ui/hotkeys/portal_shortcuts.h"
#include "ui/startup/window_variants.h"
#include "ui/windows/main_window_description.h"
#include "wayland_test_support.h"

namespace {

const QString kProgram = QStringLiteral(TRESSEL_PROGRAM);
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kSessionsPath = QStringLiteral("/org/freedesktop/portal/desktop/session");

// The pid of the program on the session bus under `name`; 0 when it has left.
qint64 PidOnTheBus(const QString& name) {
  const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(name);
  return pid.isValid() ? pid.value() : 0;
}

// The names of the nodes right below `path` in the portal's object tree.
QStringList PortalNodesBelow(const QString& path) {
  const QDBusReply<QString> xml = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
      kPortalService, path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
      QStringLiteral("Introspect")));
  QStringList nodes;
  if (!xml.isValid()) {
    return nodes;
  }
  QXmlStreamReader reader(xml.value());
  int depth = 0;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement()) {
      ++depth;
      if (depth == 2 && reader.name() == QLatin1String("node")) {
        nodes << reader.attributes().value(QStringLiteral("name")).toString();
      }
    } else if (reader.isEndElement()) {
      --depth;
    }
  }
  return nodes;
}

// The processes that hold a portal session made with this program's token: the
// portal keeps each under the unique bus name of the program that made it (":1.42"
// as 1_42). A session whose program has left the bus counts as pid 0.
QList<qint64> PortalSessionHolders() {
  const QString token = QString::fromLatin1(tressel::ui::PortalShortcuts::kSessionToken);
  QList<qint64> holders;
  for (const QString& sender : PortalNodesBelow(kSessionsPath)) {
    if (!PortalNodesBelow(kSessionsPath + QLatin1Char('/') + sender).contains(token)) {
      continue;
    }
    QString name = sender;
    name.replace(QLatin1Char('_'), QLatin1Char('.'));
    holders << PidOnTheBus(QLatin1Char(':') + name);
  }
  return holders;
}

// Every call a program makes to the portal about shortcuts (saying who it is, making
// a session and binding its keys, closing it), watched on the session bus by
// dbus-monitor from before the program starts.
class ShortcutCallWatch {
 public:
  ShortcutCallWatch()
      : m_monitor(QStringLiteral("dbus-monitor"),
                  {QStringLiteral("--session"),
                   QStringLiteral("type='method_call',interface='org.freedesktop.host.portal."
                                  "Registry'"),
                   QStringLiteral("type='method_call',interface='org.freedesktop.portal."
                                  "GlobalShortcuts'"),
                   QStringLiteral("type='method_call',interface='org.freedesktop.portal."
                                  "Session'")}) {}

  // Once the monitor has become one, it is told of its own name's loss.
  bool ready() {
    return QTest::qWaitFor([&] { return m_monitor.output().contains("member=NameLost\n"); },
                           kDeadline);
  }

  // The bus names that made the calls seen so far.
  QSet<QString> Callers() {
    static const QRegularExpression kCall(QStringLiteral("^method call .*? sender=(\\S+) "),
                                          QRegularExpression::MultilineOption);
    QSet<QString> callers;
    for (const QRegularExpressionMatch& call :
         kCall.globalMatch(QString::fromUtf8(m_monitor.output()))) {
      callers.insert(call.captured(1));
    }
    return callers;
  }

 private:
  Helper m_monitor;
};

// The pids of `names` on the session bus, 0 for those that have left it.
QSet<qint64> PidsOnTheBus(const QSet<QString>& names) {
  QSet<qint64> pids;
  for (const QString& name : names) {
    pids.insert(PidOnTheBus(name));
  }
  return pids;
}

QString Texts(const QList<qint64>& numbers) {
  QStringList texts;
  for (const qint64 number : numbers) {
    texts << QString::number(number);
  }
  return texts.join(QLatin1Char(' '));
}

}  // namespace

class WaylandStartupTest : public QObject {
  Q_OBJECT

 private slots:
  void afterAFirstStartTheNewCopyHoldsTheHotKeys();
};

void WaylandStartupTest::afterAFirstStartTheNewCopyHoldsTheHotKeys() {
  AccessibilityBus accessibility;
  QVERIFY2(accessibility.connected(), qPrintable(accessibility.problem()));
  // tree/A, tree/A/A1, tree/B and a hidden tree/.h/C, for F6 to list.
  QTemporaryDir place;
  const QString tree = place.filePath(QStringLiteral("tree"));
  for (const char* folder : {"A/A1", "B", ".h/C"}) {
    QVERIFY(QDir(tree).mkpath(QString::fromLatin1(folder)));
  }
  const QStringList listed = {tree + QStringLiteral("/A/"), tree + QStringLiteral("/A/A1/"),
                              tree + QStringLiteral("/B/")};

  // On Plasma 5.27 sessions under one token share the desktop's keys: a key reaches
  // each of them, and the first to close takes the keys from the rest. So the ending
  // copy may make no session at all while the new copy makes its own.
  ShortcutCallWatch calls;
  QVERIFY(calls.ready());

  Run run(kProgram, QStringLiteral("wayland"));
  run.SetEnvironment(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  run.Start();
  const qint64 first = run.firstPid();
  const qint64 second = AwaitNewCopy(run, kDeadline);
  QVERIFY2(second > 0, qPrintable(Pids(run.Running())));
  QVERIFY(second != first);
  QCOMPARE(run.first().exitStatus(), QProcess::NormalExit);
  QCOMPARE(run.first().exitCode(), 0);
  QCOMPARE(ReadAll(run.ModulePath()), tressel::ui::embeddedModuleBytes());

  // The new copy's folder list, found by its name (the Persian variant: the module
  // lies in the current directory, not beside the program).
  const QString listName = tressel::ui::persianMainWindowDescription().folderListName;
  std::optional<AccessibleObject> list;
  QVERIFY2(QTest::qWaitFor(
               [&] {
                 list = accessibility.Find(second, listName);
                 return list.has_value();
               },
               kDeadline),
           "the new copy's folder list never showed on the accessibility bus");
  QCOMPARE(accessibility.ChildNames(*list), QStringList());

  // The first copy has ended, and no portal session of it is left: the one session
  // under this program's token is the new copy's, and its keys are in force.
  QList<qint64> holders;
  QVERIFY2(QTest::qWaitFor(
               [&] {
                 holders = PortalSessionHolders();
                 return holders == QList<qint64>{second};
               },
               kDeadline),
           qPrintable(QStringLiteral("portal sessions held by [%1], the new copy is %2")
                          .arg(Texts(holders))
                          .arg(second)));
  QVERIFY(QTest::qWaitFor(ourKeysActive, kDeadline));

  // Another program has the focus and owns the clipboard.
  Helper holder(kFocusHolderMode);
  QVERIFY(holder.ready());
  ClipboardOwner owner({QStringLiteral("text/plain;charset=utf-8")}, tree.toUtf8());
  QVERIFY(owner.waitForLine("OWNED"));

  // F6 lists the folder on the clipboard in the new copy. F5 is nobody's: it reaches
  // the focused program after F6 had its chance to.
  QVERIFY(pressKeys({QString::number(kF6Code), QString::number(kF5Code)}));
  QVERIFY(holder.waitForLine("KEY F5"));
  QTRY_COMPARE_WITH_TIMEOUT(accessibility.ChildNames(*list), listed, kDeadline);
  // F7 appends the clipboard text as it is.
  QVERIFY(pressKeys({QString::number(kF7Code), QString::number(kF5Code)}));
  QVERIFY(QTest::qWaitFor([&] { return holder.output().count("KEY F5\n") == 2; }, kDeadline));
  QTRY_COMPARE_WITH_TIMEOUT(accessibility.ChildNames(*list), listed + QStringList{tree}, kDeadline);
  QVERIFY2(!holder.output().contains("KEY F6"), holder.output());
  QVERIFY2(!holder.output().contains("KEY F7"), holder.output());
  QCOMPARE(run.Running(), QList<qint64>{second});

  // Every call about shortcuts came from the new copy: the first copy let go of its
  // keys before it asked the portal for anything. The monitor tells the calls in the
  // bus's order, the first copy's (made before it ended) before the new copy's.
  QVERIFY(
      QTest::qWaitFor([&] { return PidsOnTheBus(calls.Callers()).contains(second); }, kDeadline));
  QCOMPARE(PidsOnTheBus(calls.Callers()), QSet<qint64>{second});
}

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kFocusHolderMode) == 0) {
    return RunFocusHolder(argc, argv);
  }
  // No window of its own: the focus stays with the program the test puts there.
  QCoreApplication application(argc, argv);
  WaylandStartupTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "wayland_startup_test.moc"
