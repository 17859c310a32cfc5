// The program's entry: the command line, the hand-over to a window already running,
// and the start-up order of the application and its two windows.
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "core/startup/command_line_paths.h"
#include "core/startup/program_command.h"
#include "platform/command_line.h"
#include "platform/path_text.h"
#include "platform/process_paths.h"
#include "platform/process_start.h"
#include "ui/startup/first_start.h"
#include "ui/startup/handed_over_paths.h"
#include "ui/startup/qt_translation.h"
#include "ui/startup/single_instance.h"
#include "ui/startup/window_variants.h"
#include "ui/windows/about_window.h"
#include "ui/windows/main_window.h"

namespace {

// The paths as the running window needs them: its current folder is not this one.
std::vector<std::string> AbsolutePaths(const std::vector<std::string>& paths) {
  std::string current;
  try {
    current = tressel::platform::CurrentDirectory();
  } catch (...) {
    // A relative path then names nothing and is refused by the window.
  }
  std::vector<std::string> absolute;
  for (const std::string& path : paths) {
    absolute.push_back(
        tressel::core::AbsolutePath(tressel::platform::CommandLinePath(path), current));
  }
  return absolute;
}

}  // namespace

int main(int argc, char* argv[]) {
  using tressel::core::ProgramCommand;
  const ProgramCommand command =
      tressel::core::ParseProgramCommand(tressel::platform::CommandLineArguments(argc, argv));
  if (command.mode != ProgramCommand::Mode::kRun) {
    tressel::platform::ReachStartingConsole();
  }
  switch (command.mode) {
    case ProgramCommand::Mode::kHelp:
      std::fputs(tressel::core::ProgramHelpText().c_str(), stdout);
      return 0;
    case ProgramCommand::Mode::kVersion:
      std::fputs(tressel::core::ProgramVersionLine(TRESSEL_VERSION).c_str(), stdout);
      return 0;
    case ProgramCommand::Mode::kUsageError:
      std::fputs(tressel::core::ProgramUsageErrorText(command.error).c_str(), stderr);
      return tressel::core::kUsageErrorExitCode;
    case ProgramCommand::Mode::kRun:
      break;
  }
  const std::vector<std::string> paths = AbsolutePaths(command.paths);
  if (!paths.empty()) {
    try {
      tressel::platform::EnterFolderOfStartsWithPaths();
    } catch (...) {
      // It runs where it was started, as a start without paths does.
    }
  }

  // The application object sees the program's name only: no Qt option on the line
  // changes what the program does.
  char fallback_name[] = "Tressel";  // a program may be started without even its name
  int argument_count = 1;
  char* arguments[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallback_name, nullptr};
  QApplication application(argument_count, arguments);

  // Paths go to the window this desktop session already shows, if there is one.
  tressel::ui::SessionStart start;
  if (!paths.empty()) {
    switch (tressel::ui::handPathsOver(start.name(), paths)) {
      case tressel::ui::Handover::kTaken:
        return 0;
      case tressel::ui::Handover::kUnanswered:
        std::fputs("Tressel: the running window did not take the paths\n", stderr);
        return 1;
      case tressel::ui::Handover::kNoWindow:
        break;
    }
  }

  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tressel_256.png")));

  // Looked for once, before the first window is built; holds for the whole run.
  const tressel::ui::WindowVariants variants = tressel::ui::chooseWindowVariants();
  // Qt's own dialogs and menus speak the windows' language.
  const tressel::ui::QtTranslation qtTranslation(variants.language);

  // A first start writes the module and starts anew: the new copy takes the paths.
  tressel::ui::setRestartPaths(paths);
  tressel::ui::MainWindow mainWindow(variants.mainWindow);
  tressel::ui::AboutWindow aboutWindow(variants.about, &mainWindow);  // hidden until its button

  std::unique_ptr<tressel::ui::PathHandoverServer> handover;
  if (!tressel::ui::restartRequested()) {
    handover = tressel::ui::PathHandoverServer::listen(start.name());
  }
  start.release();
  if (handover) {
    tressel::ui::takeHandedOverPaths(*handover, mainWindow);
  }

  mainWindow.show();
  if (!paths.empty() && !tressel::ui::restartRequested()) {
    // Once the window is on screen, so that a notice about a path opens over it.
    QTimer::singleShot(0, &mainWindow, [&mainWindow, &paths] {
      mainWindow.takePaths(paths, tressel::platform::StartOfThisProcess());
    });
  }
  return QApplication::exec();
}
