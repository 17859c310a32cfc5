#pragma once

#include <QWidget>
#include <memory>

namespace tressel::ui {

// A run's progress on the window's taskbar button: on Windows through the taskbar's
// own progress (ITaskbarList3), on Linux through the launcher entry signal that
// KDE's task manager, Dock and Ubuntu's dock read
// (com.canonical.Unity.LauncherEntry, for application://tressel.desktop).
class TaskbarProgress {
 public:
  virtual ~TaskbarProgress() = default;

  // `fraction` from 0 to 1.
  virtual void show(double fraction) = 0;
  // From now until clear(): a copy has failed (Windows shows the bar in red).
  virtual void showFailed() = 0;
  // No progress shown.
  virtual void clear() = 0;

  // For the button of `window`.
  static std::unique_ptr<TaskbarProgress> create(QWidget& window);
};

}  // namespace tressel::ui
