#pragma once

#include <exception>
#include <stdexcept>

namespace tressel::ui {

// The application's handler of uncaught failures: an error box titled with the
// application title that shows the failure's own message. Returns when the user
// has closed it; the program carries on.
void showUncaughtFailure(const std::exception& failure);

// Runs one event handler. Qt does not let an exception cross its event loop, so
// every slot runs its work through this: a failure the handler leaves uncaught ends
// the handler and goes to showUncaughtFailure.
template <class F>
void runGuarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& failure) {
    showUncaughtFailure(failure);
  } catch (...) {
    showUncaughtFailure(std::runtime_error("Unknown failure"));
  }
}

}  // namespace tressel::ui
