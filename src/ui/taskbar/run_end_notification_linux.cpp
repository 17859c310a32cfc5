#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include "ui/dialogs/application_title.h"
#include "ui/taskbar/run_end_notification.h"

namespace tressel::ui {

void announceRunEnd(QWidget& window, const QString& text) {
  QDBusMessage notify = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  const QVariantMap hints = {{QStringLiteral("desktop-entry"), QStringLiteral("tressel")}};
  notify << applicationTitle() << quint32{0} << QStringLiteral("tressel") << applicationTitle()
         << text << QStringList() << hints << qint32{-1};
  // Not waited for: a desktop without a notification daemon answers with an error
  // that nothing needs.
  QDBusConnection::sessionBus().call(notify, QDBus::NoBlock);
  QApplication::alert(&window);
}

}  // namespace tressel::ui
