// The launcher entry signal on the session bus: a task manager that shows progress
// for Tressel's desktop entry picks it up; without a session bus nothing is sent.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <cmath>

#include "ui/taskbar/taskbar_progress.h"

namespace tressel::ui {

namespace {

constexpr char kLauncherEntryPath[] = "/com/canonical/unity/launcherentry/tressel";
constexpr char kLauncherEntryInterface[] = "com.canonical.Unity.LauncherEntry";
constexpr char kApplication[] = "application://tressel.desktop";
// Steps of the progress sent: finer than any taskbar button shows, coarse enough
// that a run into 100,000 folders sends a thousand signals, not 100,000.
constexpr int kSteps = 1000;

class LauncherEntryProgress final : public TaskbarProgress {
 public:
  void show(double fraction) override {
    const int step = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * kSteps));
    if (step == m_step) {
      return;
    }
    m_step = step;
    send({{QStringLiteral("progress"), static_cast<double>(step) / kSteps},
          {QStringLiteral("progress-visible"), true}});
  }

  void showFailed() override {}

  void clear() override {
    if (m_step < 0) {
      return;
    }
    m_step = -1;
    send({{QStringLiteral("progress"), 0.0}, {QStringLiteral("progress-visible"), false}});
  }

 private:
  static void send(const QVariantMap& properties) {
    QDBusMessage update = QDBusMessage::createSignal(QString::fromLatin1(kLauncherEntryPath),
                                                     QString::fromLatin1(kLauncherEntryInterface),
                                                     QStringLiteral("Update"));
    update << QString::fromLatin1(kApplication) << properties;
    QDBusConnection::sessionBus().send(update);
  }

  int m_step = -1;  // none shown
};

}  // namespace

std::unique_ptr<TaskbarProgress> TaskbarProgress::create(QWidget&) {
  return std::make_unique<LauncherEntryProgress>();
}

}  // namespace tressel::ui
