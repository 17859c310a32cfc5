/*
 * Starts the accessibility launcher, asks the session bus where the accessibility bus listens,
 * connects to it and reads another program's tree through blocking calls. The constructor either
 * ends with a connection or leaves the reason in m_problem. Find picks the bus connections that
 * belong to a process and hands their application roots to FindBelow, which walks down with
 * Children and Name. The tree calls use m_bus without testing it, so they need an object obtained
 * from Find, which gives none unless connected.
 */
#include "accessibility_bus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTest>

namespace {

constexpr int kPatienceMs = 30000;
const QString kAccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
// Where a program's bridge puts the root of its tree: the application itself.
const QString kApplicationRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
// Windows, their panes, the widgets in those: deeper than any window here goes.
constexpr int kDeepest = 12;

// Empty both when the call fails and when the launcher answers without an address yet, so the
// constructor can simply ask again until its patience ends.
std::optional<QString> BusAddress() {
  const QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
  const QDBusReply<QString> address = QDBusConnection::sessionBus().call(call);
  if (!address.isValid() || address.value().isEmpty()) {
    return std::nullopt;
  }
  return address.value();
}

}  // namespace

AccessibilityBus::AccessibilityBus() {
  m_launcher.setProcessChannelMode(QProcess::ForwardedChannels);
  m_launcher.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                   {QStringLiteral("--launch-immediately")});
  std::optional<QString> address;
  // The launcher may also find the bus started already (by the desktop's own
  // programs) and leave at once: the address is what counts.
  if (!QTest::qWaitFor(
          [&] {
            address = BusAddress();
            return address.has_value();
          },
          kPatienceMs)) {
    m_problem = QStringLiteral("the accessibility bus never answered on the session bus");
    return;
  }
  m_bus = QDBusConnection::connectToBus(*address, QStringLiteral("tressel-accessibility"));
  if (!m_bus->isConnected()) {
    m_problem = QStringLiteral("cannot connect to the accessibility bus at ") + *address + ": " +
                m_bus->lastError().message();
  }
}

AccessibilityBus::~AccessibilityBus() {
  if (m_bus) {
    // QtDBus closes a connection only once no QDBusConnection refers to it, so this copy goes
    // before the name is given up. The name must match the one in connectToBus.
    m_bus.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("tressel-accessibility"));
  }
  if (m_launcher.state() != QProcess::NotRunning) {
    m_launcher.terminate();
    if (!m_launcher.waitForFinished(kPatienceMs)) {
      m_launcher.kill();
      m_launcher.waitForFinished(kPatienceMs);
    }
  }
}

std::optional<AccessibleObject> AccessibilityBus::Find(qint64 pid, const QString& name) {
  if (!connected()) {
    return std::nullopt;
  }
  const QDBusReply<QStringList> names = m_bus->interface()->registeredServiceNames();
  if (!names.isValid()) {
    return std::nullopt;
  }
  for (const QString& service : names.value()) {
    // Each connection has one unique name starting with a colon; well-known names are aliases of
    // it and would only have the same tree searched twice.
    if (!service.startsWith(QLatin1Char(':'))) {
      continue;
    }
    const QDBusReply<uint> owner = m_bus->interface()->servicePid(service);
    // The reply is also invalid when a program left the bus after the names were listed; it is
    // passed over like a stranger.
    if (!owner.isValid() || owner.value() != pid) {
      continue;
    }
    if (auto found = FindBelow({service, kApplicationRoot}, name, 0)) {
      return found;
    }
  }
  return std::nullopt;
}

QStringList AccessibilityBus::ChildNames(const AccessibleObject& object) {
  QStringList names;
  for (const AccessibleObject& child : Children(object)) {
    names << Name(child);
  }
  return names;
}

QString AccessibilityBus::Name(const AccessibleObject& object) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      object.service, object.path, QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("Get"));
  call << kAccessibleInterface << QStringLiteral("Name");
  const QDBusMessage reply = m_bus->call(call);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return {};
  }
  // Properties.Get wraps the value in a variant, hence the two steps to the string.
  return qvariant_cast<QDBusVariant>(reply.arguments().front()).variant().toString();
}

QList<AccessibleObject> AccessibilityBus::Children(const AccessibleObject& object) {
  const QDBusMessage reply = m_bus->call(QDBusMessage::createMethodCall(
      object.service, object.path, kAccessibleInterface, QStringLiteral("GetChildren")));
  QList<AccessibleObject> children;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return children;
  }
  // a(so): each child's program and path.
  const auto list = qvariant_cast<QDBusArgument>(reply.arguments().front());
  // The argument is const so that these calls pick QDBusArgument's reading overloads; the others
  // are for writing.
  list.beginArray();
  while (!list.atEnd()) {
    AccessibleObject child;
    QDBusObjectPath path;
    list.beginStructure();
    list >> child.service >> path;
    list.endStructure();
    child.path = path.path();
    children << child;
  }
  list.endArray();
  return children;
}

std::optional<AccessibleObject> AccessibilityBus::FindBelow(const AccessibleObject& object,
                                                            const QString& name, int depth) {
  for (const AccessibleObject& child : Children(object)) {
    if (Name(child) == name) {
      return child;
    }
    // Find starts at depth 0 with the root's children. At depth 12 the children are still
    // compared, the 13th level below the root, but not entered.
    if (depth < kDeepest) {
      if (auto found = FindBelow(child, name, depth + 1)) {
        return found;
      }
    }
  }
  return std::nullopt;
}
