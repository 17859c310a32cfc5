#include "cli/stop_signals.h"

#include <csignal>

namespace tressel::cli {

namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void Catch(int signal) {
  if (caught == 0) {
    caught = signal;
  }
}

}  // namespace

void CatchStopSignals() {
  std::signal(SIGINT, Catch);
  std::signal(SIGTERM, Catch);
#ifdef SIGHUP
  std::signal(SIGHUP, Catch);
#endif
}

int CaughtStopSignal() {
  return caught;
}

}  // namespace tressel::cli
