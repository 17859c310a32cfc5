#include "ui/startup/handed_over_paths.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tressel::ui {

void takeHandedOverPaths(PathHandoverServer& server, MainWindow& window) {
  QObject::connect(
      &server, &PathHandoverServer::pathsHandedOver, &window,
      [&window](const std::vector<std::string>& paths, std::optional<std::int64_t> started) {
        bringToFront(window);
        window.takePaths(paths, started);
      });
}

}  // namespace tressel::ui
