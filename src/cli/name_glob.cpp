#include "cli/name_glob.h"

#include <cstddef>
#include <optional>

namespace tressel::cli {

namespace {

// Matches the set that starts at glob[at] ('[') against `c`. Returns the position
// after the set and whether `c` is in it; nullopt when the set is not closed (then
// '[' is an ordinary byte).
std::optional<std::pair<std::size_t, bool>> MatchSet(std::string_view glob, std::size_t at,
                                                     char c) {
  std::size_t i = at + 1;
  bool negate = false;
  if (i < glob.size() && (glob[i] == '!' || glob[i] == '^')) {
    negate = true;
    ++i;
  }
  bool found = false;
  bool first = true;
  while (i < glob.size() && (first || glob[i] != ']')) {
    first = false;
    char low = glob[i];
    if (low == '\\' && i + 1 < glob.size()) {
      low = glob[++i];
    }
    char high = low;
    if (i + 2 < glob.size() && glob[i + 1] == '-' && glob[i + 2] != ']') {
      high = glob[i + 2];
      i += 2;
    }
    const auto byte = [](char x) { return static_cast<unsigned char>(x); };
    if (byte(low) <= byte(c) && byte(c) <= byte(high)) {
      found = true;
    }
    ++i;
  }
  if (i >= glob.size()) {
    return std::nullopt;
  }
  return std::pair{i + 1, found != negate};
}

}  // namespace

bool GlobMatches(std::string_view glob, std::string_view name) {
  // The usual backtracking over the last '*': linear in practice, never exponential.
  std::size_t g = 0;
  std::size_t n = 0;
  std::optional<std::size_t> star_glob;
  std::size_t star_name = 0;
  while (n < name.size()) {
    if (g < glob.size()) {
      const char p = glob[g];
      if (p == '*') {
        star_glob = ++g;
        star_name = n;
        continue;
      }
      if (p == '?') {
        ++g;
        ++n;
        continue;
      }
      if (p == '[') {
        if (const auto set = MatchSet(glob, g, name[n])) {
          if (set->second) {
            g = set->first;
            ++n;
            continue;
          }
        } else if (name[n] == '[') {
          ++g;
          ++n;
          continue;
        }
      } else {
        const bool escaped = p == '\\' && g + 1 < glob.size();
        if (glob[escaped ? g + 1 : g] == name[n]) {
          g += escaped ? 2 : 1;
          ++n;
          continue;
        }
      }
    }
    if (!star_glob) {
      return false;
    }
    g = *star_glob;
    n = ++star_name;
  }
  while (g < glob.size() && glob[g] == '*') {
    ++g;
  }
  return g == glob.size();
}

}  // namespace tressel::cli
