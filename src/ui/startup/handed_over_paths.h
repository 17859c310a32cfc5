#pragma once

#include "ui/startup/single_instance.h"
#include "ui/windows/main_window.h"

namespace tressel::ui {

// Paths that later starts hand over reach `window`, which comes forward and takes
// them as it takes those of its own command line (after a run that goes on).
void takeHandedOverPaths(PathHandoverServer& server, MainWindow& window);

}  // namespace tressel::ui
