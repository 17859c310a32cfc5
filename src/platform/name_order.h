#pragma once

#include <string_view>

namespace tressel::platform {

// Whether the entry name `a` comes before the entry name `b` among the names of one
// folder, in the order in which NTFS keeps and reports them, so that one tree lists
// in the same order here as on Windows: both names are read as UTF-16 code units,
// each unit upper-cased on its own (UpperCaseOfUnit), and compared unit by unit; a
// name that is the beginning of the other comes first. So "10", "9", "alpha", "Beta",
// "Zeta", "_u": digits before letters, and '_' after 'Z' once letters are upper case.
//
// Names here are bytes, meant as UTF-8. A byte that begins no valid UTF-8 sequence
// counts as the unit 0xDC00 + its value: a lone low surrogate, which no valid name
// holds in that place, so that such a name sorts by its valid parts among the others,
// its stray bytes after every letter of the Basic Multilingual Plane below U+DC00.
// Names that are equal once upper-cased ("a" and "A", both allowed here) are ordered
// by their bytes. The order is total: false for two equal names and nothing else.
bool NameSortsBefore(std::string_view a, std::string_view b) noexcept;

// The upper case of one UTF-16 code unit as the order above takes it: the simple
// upper-case mapping of Unicode 14.0 (one unit to one unit, the Basic Multilingual
// Plane only; a surrogate is itself), from a table of its own, never the process
// locale's. Letters with no case (Persian, say) are themselves. NTFS writes the table
// of its time into each volume, so letters given a case by later versions of Unicode
// (Georgian Mtavruli, say) may sort elsewhere there.
char16_t UpperCaseOfUnit(char16_t unit) noexcept;

// Whether a listing sorts each folder's names with NameSortsBefore. Here the file
// system reports them in an order of its own (hash order on ext4); on Windows NTFS
// reports them in that order already, so nothing is sorted again there and other file
// systems' order is kept as they report it.
#ifdef _WIN32
inline constexpr bool kListingSortsNames = false;
#else
inline constexpr bool kListingSortsNames = true;
#endif

}  // namespace tressel::platform
