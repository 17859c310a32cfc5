/*
 * Asks the desktop portal over D-Bus for global shortcuts and turns its signals into activated()
 * and unavailable(). After add() and start() the work is a chain of callbacks: the Register reply
 * leads to CreateSession, whose Response leads to BindShortcuts if shortcuts are still missing.
 * Both of these calls have two answers: a method reply, used here only for its error, and a
 * Response signal with the result, subscribed to before the call. m_session is empty until
 * creation succeeds, and activations are matched against it. Destruction closes the session,
 * helped by LateSessionCloser while creation is pending.
 */
#include "ui/hotkeys/portal_shortcuts.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariant>
#include <atomic>

namespace tressel::ui {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString kRegistryInterface = QStringLiteral("org.freedesktop.host.portal.Registry");
// The menu entry's name without .desktop: the portal finds the program by it.
const QString kApplicationId = QStringLiteral("tressel");

// Request tokens must differ between the calls of one connection.
QString nextRequestToken() {
  // Shared by all objects in the process: the first request gets tressel_1, the next tressel_2.
  static std::atomic<int> counter{0};
  return QStringLiteral("tressel_%1").arg(++counter);
}

// Accepts a session handle sent either as an object path or as a string and gives plain text for
// both, so that onActivated() can compare handles from different messages. A missing value gives
// an empty text.
QString pathText(const QVariant& value) {
  if (value.canConvert<QDBusObjectPath>() && value.userType() == qMetaTypeId<QDBusObjectPath>()) {
    return value.value<QDBusObjectPath>().path();
  }
  return value.toString();
}

// A nested D-Bus value can arrive still marshalled, as a QDBusArgument, and is then unpacked
// through operator>> below. A value of another type, or none, gives an empty list, which callers
// read as no shortcut listed.
PortalShortcutList shortcutsOf(const QVariant& value) {
  PortalShortcutList shortcuts;
  if (value.userType() == qMetaTypeId<QDBusArgument>()) {
    value.value<QDBusArgument>() >> shortcuts;
  } else if (value.canConvert<PortalShortcutList>()) {
    shortcuts = value.value<PortalShortcutList>();
  }
  return shortcuts;
}

// The portal answers 0 when the request succeeded, 1 when the user cancelled it,
// 2 when it ended otherwise (also: no backend for this desktop).
QString responseText(uint code) {
  return code == 1 ? QStringLiteral("the desktop refused them")
                   : QStringLiteral(
                         "the desktop portal has no global shortcuts for this desktop "
                         "(answer %1)")
                         .arg(code);
}

}  // namespace

// The order, id and then properties, is the wire signature (sa{sv}), and operator>> must read in
// the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

PortalShortcuts::PortalShortcuts(QDBusConnection bus, QString sessionToken, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_sessionToken(std::move(sessionToken)) {
  // Registered before any call is built: QtDBus can marshal the shortcut list inside a QVariant
  // only once it knows both types.
  qDBusRegisterMetaType<PortalShortcut>();
  qDBusRegisterMetaType<PortalShortcutList>();
}

PortalShortcuts::~PortalShortcuts() {
  m_bus.disconnect(kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("Activated"),
                   this, SLOT(onActivated(QDBusMessage)));
  if (!m_createRequest.isEmpty()) {
    // This object stops listening before the closer takes over the same request path. The closer
    // belongs to the application object, so it outlives this one; without an application only the
    // Close below is sent.
    stopAwaiting(m_createRequest, SLOT(onCreateResponse(QDBusMessage)));
    if (QCoreApplication::instance() != nullptr) {
      new LateSessionCloser(m_bus, m_createRequest, QCoreApplication::instance());
    }
  }
  if (!m_bindRequest.isEmpty()) {
    stopAwaiting(m_bindRequest, SLOT(onBindResponse(QDBusMessage)));
  }
  // Lets go of the keys; nobody waits for the answer. A session still being made
  // has the path its token gives it: the desktop may hold the keys before it answers.
  const QString session = !m_session.isEmpty() ? m_session : m_pendingSession;
  // Both paths are empty when start() never got as far as CreateSession or when creation failed,
  // and then there is nothing to close.
  if (!session.isEmpty()) {
    m_bus.send(QDBusMessage::createMethodCall(kPortalService, session, kSessionInterface,
                                              QStringLiteral("Close")));
  }
}

void PortalShortcuts::add(const QString& id, const QString& description, const QString& trigger) {
  Q_ASSERT(!m_started);
  // The list is sent whole with CreateSession and again with BindShortcuts, and its ids are what
  // later answers and activations are matched against.
  m_shortcuts.append({id,
                      {{QStringLiteral("description"), description},
                       {QStringLiteral("preferred_trigger"), trigger}}});
}

void PortalShortcuts::start() {
  if (m_started) {
    return;
  }
  m_started = true;
  if (!m_bus.isConnected()) {
    fail(QStringLiteral("there is no session bus to reach the desktop portal"));
    return;
  }
  // Newer portals want a program outside a sandbox to say who it is first; older
  // ones know no registry, which is no reason to stop.
  QDBusMessage registration = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, kRegistryInterface, QStringLiteral("Register"));
  registration << kApplicationId << QVariantMap();
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(registration), this);
  // createSession() runs whether Register succeeded or failed, but not before its reply, so the
  // portal knows the program by then if it can. With this object as context and as the watcher's
  // parent, no callback runs after destruction.
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* pending) {
            pending->deleteLater();
            createSession();
          });
}

// Works out the path in advance from the connection's unique name, without its leading colon and
// with dots turned into underscores. For ":1.42", kind "request" and token "tressel_1" it gives
// /org/freedesktop/portal/desktop/request/1_42/tressel_1.
QString PortalShortcuts::handlePath(const QString& kind, const QString& token) const {
  QString sender = m_bus.baseService();
  sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  return kPortalPath + QLatin1Char('/') + kind + QLatin1Char('/') + sender + QLatin1Char('/') +
         token;
}

QString PortalShortcuts::awaitResponse(const QString& token, const char* slot) {
  const QString path = handlePath(QStringLiteral("request"), token);
  // A slot taking the whole message: the answer's arguments are read below.
  m_bus.connect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), this, slot);
  return path;
}

void PortalShortcuts::stopAwaiting(const QString& path, const char* slot) {
  m_bus.disconnect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), this, slot);
}

void PortalShortcuts::createSession() {
  // Activations are broadcast; this session's are picked out in onActivated().
  m_bus.connect(kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("Activated"), this,
                SLOT(onActivated(QDBusMessage)));
  const QString token = nextRequestToken();
  m_createRequest = awaitResponse(token, SLOT(onCreateResponse(QDBusMessage)));
  // Kept so that the destructor can close a session whose handle has not been reported yet.
  m_pendingSession = handlePath(QStringLiteral("session"), m_sessionToken);
  QDBusMessage call = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("CreateSession"));
  call << QVariantMap{{QStringLiteral("handle_token"), token},
                      {QStringLiteral("session_handle_token"), m_sessionToken},
                      {QStringLiteral("shortcuts"), QVariant::fromValue(m_shortcuts)}};
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* pending) {
            pending->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *pending;
            // A successful reply only means that the request was accepted; onCreateResponse()
            // brings the outcome. After an error no Response is expected, so the subscription and
            // both pending paths are dropped, which also leaves the destructor nothing to close.
            if (reply.isError()) {
              stopAwaiting(m_createRequest, SLOT(onCreateResponse(QDBusMessage)));
              m_createRequest.clear();
              m_pendingSession.clear();
              fail(QStringLiteral("the desktop portal offers no global shortcuts (%1)")
                       .arg(reply.error().name()));
            }
          });
}

void PortalShortcuts::onCreateResponse(const QDBusMessage& message) {
  stopAwaiting(m_createRequest, SLOT(onCreateResponse(QDBusMessage)));
  m_createRequest.clear();
  m_pendingSession.clear();
  const QList<QVariant> arguments = message.arguments();
  // An answer without arguments counts as code 2, a failure, instead of passing for the 0 of
  // success.
  const uint code = arguments.value(0, 2u).toUInt();
  const QVariantMap results = qdbus_cast<QVariantMap>(arguments.value(1));
  if (code != 0) {
    fail(responseText(code));
    return;
  }
  m_session = pathText(results.value(QStringLiteral("session_handle")));
  if (m_session.isEmpty()) {
    fail(QStringLiteral("the desktop portal made no session"));
    return;
  }
  // With ids "a" and "b" added and only "a" listed, both are sent to BindShortcuts; if both are
  // listed, the session is ready without a second request.
  if (!listsAll(results)) {
    bindShortcuts();
  }
}

void PortalShortcuts::bindShortcuts() {
  const QString token = nextRequestToken();
  m_bindRequest = awaitResponse(token, SLOT(onBindResponse(QDBusMessage)));
  QDBusMessage call = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("BindShortcuts"));
  call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(m_shortcuts)
       << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* pending) {
            pending->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *pending;
            if (reply.isError()) {
              // Same rule as for CreateSession, except that m_session stays set: the session
              // exists although binding failed, and the destructor still has to close it.
              stopAwaiting(m_bindRequest, SLOT(onBindResponse(QDBusMessage)));
              m_bindRequest.clear();
              fail(QStringLiteral("the desktop portal did not bind the keys (%1)")
                       .arg(reply.error().name()));
            }
          });
}

void PortalShortcuts::onBindResponse(const QDBusMessage& message) {
  stopAwaiting(m_bindRequest, SLOT(onBindResponse(QDBusMessage)));
  m_bindRequest.clear();
  const QList<QVariant> arguments = message.arguments();
  const uint code = arguments.value(0, 2u).toUInt();
  if (code != 0) {
    fail(responseText(code));
    return;
  }
  // A key the answer leaves out is one the desktop gave to another program: it
  // stays silent, as a key another X client grabbed does. None at all is a desktop
  // that binds nothing.
  const PortalShortcutList bound =
      shortcutsOf(qdbus_cast<QVariantMap>(arguments.value(1)).value(QStringLiteral("shortcuts")));
  // One known id is enough for success. If "a" and "b" were asked for and only "b" comes back,
  // nothing is reported; an empty list, or one with foreign ids only, reaches fail().
  for (const PortalShortcut& shortcut : bound) {
    for (const PortalShortcut& ours : std::as_const(m_shortcuts)) {
      if (ours.id == shortcut.id) {
        return;
      }
    }
  }
  fail(QStringLiteral("the desktop bound none of them"));
}

void PortalShortcuts::onActivated(const QDBusMessage& message) {
  const QList<QVariant> arguments = message.arguments();
  // The test for an empty m_session keeps a signal without a usable path from matching while no
  // session exists. Signals of other sessions end here too.
  if (m_session.isEmpty() || pathText(arguments.value(0)) != m_session) {
    return;
  }
  const QString id = arguments.value(1).toString();
  for (const PortalShortcut& ours : std::as_const(m_shortcuts)) {
    if (ours.id == id) {
      // Recorded before the signal, so a slot that calls held() for this id already gets true.
      // Repeats leave the set unchanged but are still emitted.
      m_held.insert(id);
      emit activated(id);
      return;
    }
  }
}

// Compares ids alone, so changed properties do not matter and extra entries are ignored. With no
// shortcuts added it is true, and no bind follows.
bool PortalShortcuts::listsAll(const QVariantMap& results) const {
  const PortalShortcutList listed = shortcutsOf(results.value(QStringLiteral("shortcuts")));
  for (const PortalShortcut& ours : m_shortcuts) {
    bool found = false;
    for (const PortalShortcut& shortcut : listed) {
      found = found || shortcut.id == ours.id;
    }
    if (!found) {
      return false;
    }
  }
  return true;
}

// Lets the first reason through and swallows later ones, so unavailable() is emitted at most once
// per object.
void PortalShortcuts::fail(const QString& reason) {
  if (m_failed) {
    return;
  }
  m_failed = true;
  emit unavailable(reason);
}

LateSessionCloser::LateSessionCloser(QDBusConnection bus, QString request, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_request(std::move(request)) {
  m_bus.connect(kPortalService, m_request, kRequestInterface, QStringLiteral("Response"), this,
                SLOT(onResponse(QDBusMessage)));
}

void LateSessionCloser::onResponse(const QDBusMessage& message) {
  m_bus.disconnect(kPortalService, m_request, kRequestInterface, QStringLiteral("Response"), this,
                   SLOT(onResponse(QDBusMessage)));
  const QList<QVariant> arguments = message.arguments();
  const QString session =
      pathText(qdbus_cast<QVariantMap>(arguments.value(1)).value(QStringLiteral("session_handle")));
  // Only a creation that succeeded and names its session needs a Close; a refused one left nothing
  // open.
  if (arguments.value(0, 2u).toUInt() == 0 && !session.isEmpty()) {
    m_bus.send(QDBusMessage::createMethodCall(kPortalService, session, kSessionInterface,
                                              QStringLiteral("Close")));
  }
  // Done after any answer, since a request gets a single Response. Deletion is deferred because
  // this slot is still running on the object.
  deleteLater();
}

}  // namespace tressel::ui
