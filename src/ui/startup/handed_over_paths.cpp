/*
 * Connects the server's signal to the window, which is raised before it takes the paths;
 * destroying either ends the connection.
 */
#include "ui/startup/handed_over_paths.h"

namespace tressel::ui {

void takeHandedOverPaths(PathHandoverServer& server, MainWindow& window) {
  QObject::connect(&server, &PathHandoverServer::pathsHandedOver, &window,
                   [&window](const std::vector<std::string>& paths) {
                     bringToFront(window);
                     window.takePaths(paths);
                   });
}

}  // namespace tressel::ui
