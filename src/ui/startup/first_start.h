#pragma once

#include <QString>
#include <string>
#include <vector>

#include "ui/startup/window_variants.h"

namespace tressel::ui {

// The module step of creating the main window. When no module file lies in the
// current directory, writes the module carried at `resource_path` there and returns
// true: this is a first start, and the program should start anew. Returns false
// when the file is there. Failures throw for the failure box: core::ModuleFailure
// ("Resource EN not found", "Cannot create file ...", "Stream write error") or
// core::OsError (the current directory cannot be read).
bool writeModuleOnFirstStart(const QString& resource_path = kEmbeddedModulePath);

// Starts the program's own executable again, without a shell, in the same current
// directory (a failure is ignored), then asks the application to quit once its loop
// runs. The new copy gets no arguments but the paths this start was given, which it
// takes in this one's place.
void restartAndQuit();

// The paths this start was given, for restartAndQuit().
void setRestartPaths(const std::vector<std::string>& paths);

// True once restartAndQuit() has run: this copy is about to end.
bool restartRequested();

}  // namespace tressel::ui
