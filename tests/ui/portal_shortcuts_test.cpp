// The portal session against a stand-in portal on a private session bus (the test
// runs in dbus-run-session): a second connection of this process owns the portal's
// name and answers as the desktops were seen to answer.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <memory>

#include "ui/hotkeys/hot_key_backend.h"
#include "ui/hotkeys/portal_shortcuts.h"

using tressel::ui::chooseHotKeyBackend;
using tressel::ui::HotKeyBackend;
using tressel::ui::PortalShortcut;
using tressel::ui::PortalShortcutList;
using tressel::ui::PortalShortcuts;

namespace {

constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
// Passed by unavailabilityIsSaidOncePerStart to a second process of this same executable. main
// looks for it before Qt Test parses the arguments, because Qt Test would reject an option it does
// not know.
constexpr char kTwoFailuresMode[] = "--two-failed-sessions";

bool listsId(const PortalShortcutList& shortcuts, const QString& id) {
  for (const PortalShortcut& shortcut : shortcuts) {
    if (shortcut.id == id) {
      return true;
    }
  }
  return false;
}

// How the stand-in answers CreateSession and BindShortcuts.
struct PortalScript {
  // Sent as the first argument of the Response signal. 0 means success; the failing rows of
  // answers_data use 1 and 2.
  uint createCode = 0;
  // When true, the Response carries back every shortcut that CreateSession received, and the
  // client is then expected not to call BindShortcuts at all.
  bool createListsAll = false;
  uint bindCode = 0;
  bool bindListsAll = false;
  bool createAnswers = true;  // false: the desktop is still asking the user
};

}  // namespace

// The macro has to stand at global scope, so the unnamed namespace is closed before it and opened
// again after it. addColumn and QFETCH need the type registered to carry a script in a data row.
Q_DECLARE_METATYPE(PortalScript)

namespace {

// The session object the stand-in makes; counts Close.
class FakeSession : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")

 public:
  int closes = 0;

 public slots:
  void Close() { ++closes; }
};

// The bus calls arrive in the public slots, which ExportAllSlots publishes under the interface
// named in Q_CLASSINFO. Each portal call records what it was given and then answers as the script
// says. The object lives in the test's own thread, so a slot runs only while the test spins the
// event loop, and the tests may read the recorded fields without locking.
class FakePortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")

 public:
  FakePortal(QDBusConnection bus, PortalScript script) : m_bus(std::move(bus)), m_script(script) {}

  // One entry for each CreateSession call, so the size counts calls and not shortcuts. The same
  // holds for bound and BindShortcuts.
  QList<PortalShortcutList> created;
  QList<PortalShortcutList> bound;
  QString sessionPath;
  QString createSessionToken;
  FakeSession session;

  // The signal comes from the portal's own path and names the session only in its first argument,
  // so a listener has to compare that handle itself.
  void activate(const QString& sessionHandle, const QString& id) {
    QDBusMessage signal = QDBusMessage::createSignal(
        kPortalPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
        QStringLiteral("Activated"));
    // The argument types make the D-Bus signature, here o, s, t and a{sv}. A plain int in place of
    // qulonglong would change it, and the signal would no longer fit a slot that expects the
    // 64-bit value.
    signal << QVariant::fromValue(QDBusObjectPath(sessionHandle)) << id << qulonglong(1)
           << QVariantMap();
    m_bus.send(signal);
  }

 public slots:
  QDBusObjectPath CreateSession(const QVariantMap& options) {
    PortalShortcutList shortcuts;
    // A structured value nested in a variant map arrives still marshalled as a QDBusArgument, so
    // it has to be streamed out into the list.
    options.value(QStringLiteral("shortcuts")).value<QDBusArgument>() >> shortcuts;
    created.append(shortcuts);
    createSessionToken = options.value(QStringLiteral("session_handle_token")).toString();
    // For a caller named :1.42 and the token "tressel" the path ends in session/1_42/tressel.
    sessionPath = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                      .arg(senderPart(), createSessionToken);
    // Exported before any answer goes out, so that a Close sent while the creation is still
    // pending already finds an object. closesASessionStillBeingMade depends on this.
    m_bus.registerObject(sessionPath, &session, QDBusConnection::ExportAllSlots);
    QVariantMap results{{QStringLiteral("session_handle"), sessionPath}};
    if (m_script.createListsAll) {
      results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts));
    }
    // Before the reply, as a quick portal may: only a subscription made before the
    // call sees it.
    if (!m_script.createAnswers) {
      // The options, the results and the sender are all kept, because message() describes a call
      // only while that call is being handled, and answerNow runs outside of one.
      m_unanswered = options;
      m_unansweredSender = senderPart();
      m_unansweredResults = results;
      // The method call itself completes with the request handle; only the Response signal stays
      // outstanding.
      return QDBusObjectPath(requestPath(options));
    }
    return respond(options, m_script.createCode, results);
  }

  // A bindCode of 0 with bindListsAll false gives a successful Response without a shortcuts entry,
  // which is the "nothing bound" row.
  QDBusObjectPath BindShortcuts(const QDBusObjectPath& /*session*/,
                                const QList<tressel::ui::PortalShortcut>& shortcuts,
                                const QString& /*parent*/, const QVariantMap& options) {
    bound.append(shortcuts);
    QVariantMap results;
    if (m_script.bindListsAll) {
      results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts));
    }
    return respond(options, m_script.bindCode, results);
  }

  // Empty on purpose: roundTrip needs only its reply. Messages from one connection arrive in the
  // order sent, so the reply shows that earlier calls were delivered too.
  void Ping() {}

 public:
  // Answers the CreateSession that was left unanswered, from this connection.
  void answerNow() { respond(m_unanswered, 0, m_unansweredResults, m_unansweredSender); }

 private:
  // Turns the caller's unique name into a path element: :1.42 loses its colon and becomes 1_42,
  // since an object path allows neither colons nor dots. Works only inside a call from the bus,
  // where message() has a sender.
  QString senderPart() const {
    QString sender = message().service().mid(1);
    return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  }

  QString requestPath(const QVariantMap& options, const QString& sender = QString()) const {
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
        .arg(sender.isEmpty() ? senderPart() : sender,
             options.value(QStringLiteral("handle_token")).toString());
  }

  // Sends the Response before it returns, and the returned handle becomes the method reply only
  // afterwards. The client therefore sees the answer first and must already be listening on the
  // path it worked out from its own name and handle_token.
  QDBusObjectPath respond(const QVariantMap& options, uint code, const QVariantMap& results,
                          const QString& sender = QString()) {
    const QString request = requestPath(options, sender);
    QDBusMessage response = QDBusMessage::createSignal(
        request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    response << code << results;
    m_bus.send(response);
    return QDBusObjectPath(request);
  }

  QDBusConnection m_bus;
  PortalScript m_script;
  QVariantMap m_unanswered;
  QVariantMap m_unansweredResults;
  QString m_unansweredSender;
};

// Two sessions fail on a bus without a portal; the notice must appear once.
int RunTwoFailedSessions(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  PortalShortcuts first(QDBusConnection::sessionBus());
  PortalShortcuts second(QDBusConnection::sessionBus());
  int failures = 0;
  for (PortalShortcuts* session : {&first, &second}) {
    session->add(QStringLiteral("key"), QStringLiteral("a key"), QStringLiteral("F6"));
    // Connected before start(), so a failure cannot be missed. Both failures are passed to
    // reportHotKeysUnavailable, so a single printed line shows that the function itself holds back
    // the second.
    QObject::connect(session, &PortalShortcuts::unavailable, [&failures](const QString& reason) {
      tressel::ui::reportHotKeysUnavailable(reason);
      // Quitting at the second failure gives exit code 0. If either session stayed silent, the
      // process would run on until the parent's waitForFinished gave up.
      if (++failures == 2) {
        QCoreApplication::quit();
      }
    });
    session->start();
  }
  return application.exec();
}

class PortalShortcutsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void backendFollowsTheSession_data();
  void backendFollowsTheSession();
  void answers_data();
  void answers();
  void closesASessionStillBeingMade();
  void noPortalOnTheBus();
  void portalWithoutGlobalShortcuts();
  void unavailabilityIsSaidOncePerStart();

 private:
  // Waits until the stand-in has handled every call the client sent so far.
  void roundTrip();
  std::unique_ptr<PortalShortcuts> startedSession();

  std::unique_ptr<QDBusConnection> m_portalBus;
  std::unique_ptr<FakePortal> m_portal;
};

void PortalShortcutsTest::init() {
  QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run the test in dbus-run-session");
  m_portalBus = std::make_unique<QDBusConnection>(
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal")));
  QVERIFY(m_portalBus->isConnected());
}

void PortalShortcutsTest::cleanup() {
  m_portalBus->unregisterService(kPortalService);
  m_portalBus->unregisterObject(kPortalPath);
  // Empty in the tests that make no FakePortal. sessionPath is read here, so this has to come
  // before the reset.
  if (m_portal) {
    m_portalBus->unregisterObject(m_portal->sessionPath);
  }
  m_portal.reset();
  m_portalBus.reset();
  QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
}

void PortalShortcutsTest::roundTrip() {
  // Must be asynchronous: Ping is handled in this same thread, so a blocking call would stop the
  // event loop that has to answer it.
  QDBusPendingCall ping = QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
      QStringLiteral("Ping")));
  QTRY_VERIFY_WITH_TIMEOUT(ping.isFinished(), 30000);
}

// The callers attach their signal spies after this returns, so they rely on start() reporting its
// outcome later through the event loop and not from within the call.
std::unique_ptr<PortalShortcuts> PortalShortcutsTest::startedSession() {
  auto session = std::make_unique<PortalShortcuts>(QDBusConnection::sessionBus());
  session->add(QStringLiteral("f6"), QStringLiteral("first"), QStringLiteral("F6"));
  session->add(QStringLiteral("f7"), QStringLiteral("second"), QStringLiteral("F7"));
  session->start();
  return session;
}

void PortalShortcutsTest::backendFollowsTheSession_data() {
  QTest::addColumn<QString>("platform");
  QTest::addColumn<QByteArray>("sessionType");
  QTest::addColumn<QByteArray>("waylandDisplay");
  QTest::addColumn<HotKeyBackend>("backend");
  QTest::newRow("plain X11") << "xcb" << QByteArray("x11") << QByteArray()
                             << HotKeyBackend::X11Grab;
  QTest::newRow("X11, session type unset")
      << "xcb" << QByteArray() << QByteArray() << HotKeyBackend::X11Grab;
  // Under xcb either Wayland sign is enough: the session type alone here, or the display alone in
  // the next row, where the type is "tty".
  QTest::newRow("Xwayland by session type")
      << "xcb" << QByteArray("wayland") << QByteArray() << HotKeyBackend::Portal;
  QTest::newRow("Xwayland by display")
      << "xcb" << QByteArray("tty") << QByteArray("wayland-0") << HotKeyBackend::Portal;
  QTest::newRow("Wayland") << "wayland" << QByteArray("wayland") << QByteArray("wayland-0")
                           << HotKeyBackend::Portal;
  QTest::newRow("Wayland with EGL")
      << "wayland-egl" << QByteArray() << QByteArray("wayland-1") << HotKeyBackend::Portal;
  // The platform outranks the session: both Wayland signs are set and the answer is still None.
  QTest::newRow("offscreen on a Wayland desktop")
      << "offscreen" << QByteArray("wayland") << QByteArray("wayland-0") << HotKeyBackend::None;
  QTest::newRow("offscreen") << "offscreen" << QByteArray() << QByteArray() << HotKeyBackend::None;
}

void PortalShortcutsTest::backendFollowsTheSession() {
  QFETCH(QString, platform);
  QFETCH(QByteArray, sessionType);
  QFETCH(QByteArray, waylandDisplay);
  QFETCH(HotKeyBackend, backend);
  QCOMPARE(chooseHotKeyBackend(platform, sessionType, waylandDisplay), backend);
}

// The braces fill createCode, createListsAll, bindCode and bindListsAll in that order, and
// createAnswers stays true. bindExpected says whether BindShortcuts must be called exactly once or
// not at all; available says whether the session ends up usable.
void PortalShortcutsTest::answers_data() {
  QTest::addColumn<PortalScript>("script");
  QTest::addColumn<bool>("bindExpected");
  QTest::addColumn<bool>("available");
  // Plasma 5.27: the session binds what it is given, BindShortcuts would only open
  // the settings.
  QTest::newRow("bound by the session") << PortalScript{0, true, 0, false} << false << true;
  // Plasma 6, GNOME: bound on request.
  QTest::newRow("bound on request") << PortalScript{0, false, 0, true} << true << true;
  QTest::newRow("no backend for this desktop")
      << PortalScript{2, false, 0, false} << false << false;
  QTest::newRow("session refused") << PortalScript{1, false, 0, false} << false << false;
  QTest::newRow("binding refused") << PortalScript{0, false, 1, false} << true << false;
  // Both codes report success, yet the session must count as unavailable because no answer listed
  // a shortcut.
  QTest::newRow("nothing bound") << PortalScript{0, false, 0, false} << true << false;
}

void PortalShortcutsTest::answers() {
  QFETCH(PortalScript, script);
  QFETCH(bool, bindExpected);
  QFETCH(bool, available);
  m_portal = std::make_unique<FakePortal>(*m_portalBus, script);
  QVERIFY(
      m_portalBus->registerObject(kPortalPath, m_portal.get(), QDBusConnection::ExportAllSlots));
  QVERIFY(m_portalBus->registerService(kPortalService));

  auto session = startedSession();
  QSignalSpy activated(session.get(), &PortalShortcuts::activated);
  QSignalSpy unavailable(session.get(), &PortalShortcuts::unavailable);
  QTRY_COMPARE_WITH_TIMEOUT(m_portal->created.size(), 1, 30000);
  QCOMPARE(m_portal->createSessionToken, QStringLiteral("tressel"));
  // Both keys in the one session, from the start.
  QVERIFY(listsId(m_portal->created[0], QStringLiteral("f6")));
  QVERIFY(listsId(m_portal->created[0], QStringLiteral("f7")));
  QCOMPARE(m_portal->created[0][0].properties.value(QStringLiteral("preferred_trigger")),
           QVariant(QStringLiteral("F6")));
  if (!available) {
    QTRY_COMPARE_WITH_TIMEOUT(unavailable.size(), 1, 30000);
    // Lets a BindShortcuts call that is still on its way arrive before the count; without it an
    // unwanted call could come too late to be noticed.
    roundTrip();
    QCOMPARE(m_portal->bound.size(), bindExpected ? 1 : 0);
    return;
  }
  if (bindExpected) {
    // Waiting on the sum ends the wait on either outcome, so a refusal fails at once with its
    // reason instead of running into the timeout.
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->bound.size() + unavailable.size(), 1, 30000);
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable.value(0).value(0).toString()));
    QVERIFY(listsId(m_portal->bound[0], QStringLiteral("f6")));
    QVERIFY(listsId(m_portal->bound[0], QStringLiteral("f7")));
  }
  // The answer alone proves nothing: a key is held once it has been pressed.
  QVERIFY(!session->held(QStringLiteral("f6")));
  // Broadcast to every session: only this session's, and only its keys, count.
  m_portal->activate(QStringLiteral("/org/freedesktop/portal/desktop/session/1_1/other"),
                     QStringLiteral("f6"));
  m_portal->activate(m_portal->sessionPath, QStringLiteral("unknown"));
  m_portal->activate(m_portal->sessionPath, QStringLiteral("f7"));
  m_portal->activate(m_portal->sessionPath, QStringLiteral("f7"));
  // Four signals were sent and two must count. They arrive in the order sent, so the foreign
  // session's f6 and the unknown key have been dealt with before the second f7; had either been
  // let through, the first entry would not be f7.
  QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 2, 30000);
  QCOMPARE(activated[0][0].toString(), QStringLiteral("f7"));
  QCOMPARE(activated[1][0].toString(), QStringLiteral("f7"));
  QVERIFY(session->held(QStringLiteral("f7")));
  QVERIFY(!session->held(QStringLiteral("f6")));
  roundTrip();
  QCOMPARE(m_portal->bound.size(), bindExpected ? 1 : 0);
  QCOMPARE(unavailable.size(), 0);
  // The keys are let go with the session.
  session.reset();
  QTRY_COMPARE_WITH_TIMEOUT(m_portal->session.closes, 1, 30000);
}

void PortalShortcutsTest::closesASessionStillBeingMade() {
  PortalScript script;
  script.createAnswers = false;
  m_portal = std::make_unique<FakePortal>(*m_portalBus, script);
  QVERIFY(
      m_portalBus->registerObject(kPortalPath, m_portal.get(), QDBusConnection::ExportAllSlots));
  QVERIFY(m_portalBus->registerService(kPortalService));
  auto session = startedSession();
  // The session may be dropped only once CreateSession has been handled, since that call exports
  // the object which receives Close.
  QTRY_COMPARE_WITH_TIMEOUT(m_portal->created.size(), 1, 30000);
  // The desktop may hold the keys before it answers: they are let go at once, and
  // once more when the answer comes, in case the desktop missed the first Close.
  session.reset();
  QTRY_COMPARE_WITH_TIMEOUT(m_portal->session.closes, 1, 30000);
  // The PortalShortcuts object is gone by now, so whatever sends the second Close has to outlive
  // it.
  m_portal->answerNow();
  QTRY_COMPARE_WITH_TIMEOUT(m_portal->session.closes, 2, 30000);
}

void PortalShortcutsTest::noPortalOnTheBus() {
  auto session = startedSession();
  QSignalSpy unavailable(session.get(), &PortalShortcuts::unavailable);
  QTRY_COMPARE_WITH_TIMEOUT(unavailable.size(), 1, 30000);
  // The reason must carry the bus's own error name. This holds only on a bus that cannot start a
  // portal service by itself.
  QVERIFY(unavailable[0][0].toString().contains(QLatin1String("ServiceUnknown")));
}

void PortalShortcutsTest::portalWithoutGlobalShortcuts() {
  // A portal of a desktop without the interface: the session object only.
  FakeSession other;
  // Name and path both exist here and only the interface is absent, so the reason must differ from
  // the one in noPortalOnTheBus.
  QVERIFY(m_portalBus->registerObject(kPortalPath, &other, QDBusConnection::ExportAllSlots));
  QVERIFY(m_portalBus->registerService(kPortalService));
  auto session = startedSession();
  QSignalSpy unavailable(session.get(), &PortalShortcuts::unavailable);
  QTRY_COMPARE_WITH_TIMEOUT(unavailable.size(), 1, 30000);
  QVERIFY(unavailable[0][0].toString().contains(QLatin1String("no global shortcuts")));
}

void PortalShortcutsTest::unavailabilityIsSaidOncePerStart() {
  QProcess probe;
  // A fresh process is needed to read the notice from its standard error and to start with nothing
  // reported yet. It inherits the bus address, and this test registers no portal there, so both
  // sessions fail.
  probe.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kTwoFailuresMode)});
  QVERIFY(probe.waitForFinished(60000));
  QCOMPARE(probe.exitCode(), 0);
  // Without trimmed() the final newline would add an empty second entry, and one printed line
  // would count as two.
  const QList<QByteArray> lines = probe.readAllStandardError().trimmed().split('\n');
  QCOMPARE(lines.size(), 1);
  QVERIFY2(lines[0].startsWith("Tressel: F6 and F7 do nothing on this desktop: "), lines[0]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kTwoFailuresMode) == 0) {
    return RunTwoFailedSessions(argc, argv);
  }
  QCoreApplication application(argc, argv);
  PortalShortcutsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "portal_shortcuts_test.moc"
