#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace tressel::ui {

// One shortcut as the portal's GlobalShortcuts interface passes it: (sa{sv}).
struct PortalShortcut {
  QString id;
  QVariantMap properties;  // description, preferred_trigger; trigger_description back
};
using PortalShortcutList = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

// One session of the desktop portal's org.freedesktop.portal.GlobalShortcuts for
// every key this program holds. Every call is asynchronous: the portal may take
// seconds to start, and the window never waits for it.
//
// The shortcuts go into CreateSession already (some desktops bind only those), and
// BindShortcuts follows only when its answer does not list them all. A desktop may
// answer that it bound a key another program holds, so a shortcut counts as held
// only once it has been activated. The session ends when this object is destroyed.
class PortalShortcuts : public QObject {
  Q_OBJECT

 public:
  // The token under which the desktop keeps this program's keys between runs.
  static constexpr char kSessionToken[] = "tressel";

  explicit PortalShortcuts(QDBusConnection bus,
                           QString sessionToken = QString::fromLatin1(kSessionToken),
                           QObject* parent = nullptr);
  ~PortalShortcuts() override;

  PortalShortcuts(const PortalShortcuts&) = delete;
  PortalShortcuts& operator=(const PortalShortcuts&) = delete;

  // Only before start().
  void add(const QString& id, const QString& description, const QString& trigger);
  void start();
  bool started() const { return m_started; }

  bool held(const QString& id) const { return m_held.contains(id); }

 signals:
  // Each press and each repeat of a shortcut of this session.
  void activated(const QString& id);
  // The desktop offers no global shortcuts, or refused these.
  void unavailable(const QString& reason);

 private slots:
  void onCreateResponse(const QDBusMessage& message);
  void onBindResponse(const QDBusMessage& message);
  void onActivated(const QDBusMessage& message);

 private:
  void createSession();
  void bindShortcuts();
  // Subscribes `slot` to the Response of the request made with `token`, before the
  // call that makes it; returns the request's path.
  QString awaitResponse(const QString& token, const char* slot);
  // The path the portal gives a request or session ("request", "session") of ours.
  QString handlePath(const QString& kind, const QString& token) const;
  void stopAwaiting(const QString& path, const char* slot);
  bool listsAll(const QVariantMap& results) const;
  void fail(const QString& reason);

  QDBusConnection m_bus;
  QString m_sessionToken;
  PortalShortcutList m_shortcuts;
  QSet<QString> m_held;
  QString m_session;
  QString m_pendingSession;  // while CreateSession has not answered
  QString m_createRequest;
  QString m_bindRequest;
  bool m_started = false;
  bool m_failed = false;
};

// Closes a session whose CreateSession had not answered when its keys were let go,
// once the answer comes: a desktop still making the session may miss the first
// Close and hold the keys on. It lives under the application object until then.
class LateSessionCloser : public QObject {
  Q_OBJECT

 public:
  LateSessionCloser(QDBusConnection bus, QString request, QObject* parent);

 private slots:
  void onResponse(const QDBusMessage& message);

 private:
  QDBusConnection m_bus;
  QString m_request;
};

}  // namespace tressel::ui

Q_DECLARE_METATYPE(tressel::ui::PortalShortcut)
