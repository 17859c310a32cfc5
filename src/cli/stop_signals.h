#pragma once

namespace tressel::cli {

// Catches Ctrl+C, SIGTERM and SIGHUP, so that a run can remove the copy in progress
// and end with its summary instead of dying midway.
void CatchStopSignals();

// The signal caught, or 0.
int CaughtStopSignal();

}  // namespace tressel::cli
