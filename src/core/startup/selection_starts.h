#pragma once

#include <cstdint>
#include <optional>

namespace tressel::core {

// The starts that one selection in a file manager makes. Explorer starts the program
// once for each selected item of a verb, all within moments, and every start but the
// first hands its paths to the first one's window, in whatever order they come: the
// paths of such starts are one command line, as a file manager that passes them all
// to one start gives them.
class SelectionStarts {
 public:
  // Whether a start begun at `started` (platform::StartOfThisProcess()'s clock)
  // belongs with the starts taken before it: begun within kApartMs of one of them.
  // From now on it is one of them; one that does not belong begins a selection of
  // its own, as does every start whose beginning is unknown.
  bool Continues(std::optional<std::int64_t> started);

  // Far less than a user takes to open a menu and choose again; far more than a file
  // manager takes between its starts, even on a busy machine.
  static constexpr std::int64_t kApartMs = 1000;

 private:
  // The first and last beginning of the starts taken so far.
  std::optional<std::int64_t> earliest_;
  std::optional<std::int64_t> latest_;
};

}  // namespace tressel::core
