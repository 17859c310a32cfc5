#pragma once

// Another program's widgets read as a screen reader reads them: over the
// accessibility bus, which works the same on X11 and on Wayland, where no tool can
// look into another program's windows. The program must have its bridge on
// (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in its environment).
#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

// One object of another program's accessibility tree.
struct AccessibleObject {
  QString service;  // its program's name on the accessibility bus
  QString path;
};

// The accessibility bus of this session, started here (at-spi-bus-launcher on the
// session bus) and stopped at the end, rather than left to the session bus's
// activation, which would outlive the test.
class AccessibilityBus {
 public:
  AccessibilityBus();
  ~AccessibilityBus();
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  // Whether the bus answered; on false, why not.
  bool connected() const { return m_bus.has_value() && m_bus->isConnected(); }
  QString problem() const { return m_problem; }

  // The first object named `name` in the windows of process `pid`, depth first;
  // none while the process is not on the bus or shows no such object.
  std::optional<AccessibleObject> Find(qint64 pid, const QString& name);

  // The names of `object`'s children, in order: a list's entries, for a list.
  // Empty when the object has gone.
  QStringList ChildNames(const AccessibleObject& object);

 private:
  QString Name(const AccessibleObject& object);
  QList<AccessibleObject> Children(const AccessibleObject& object);
  std::optional<AccessibleObject> FindBelow(const AccessibleObject& object, const QString& name,
                                            int depth);

  QProcess m_launcher;
  std::optional<QDBusConnection> m_bus;
  QString m_problem;
};
