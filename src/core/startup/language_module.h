#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tressel::core {

// The interface-language module: its file name in the current directory, and the
// name under which the executable carries it.
inline constexpr std::string_view kModuleFileName = "Tressel.ENU";
inline constexpr std::string_view kModuleResourceName = "EN";

// What a module may hold. Ours is a few kilobytes and its longest text some 140
// characters: a file or a text far beyond these is damage, refused before it can
// hold up the start (laying out megabytes of text in a label takes close to a
// minute).
inline constexpr std::size_t kLargestModuleFile = 1024 * 1024;  // bytes
inline constexpr std::size_t kLongestModuleText = 1024;         // UTF-16 code units

// How far a label's box may reach from the window's corner, in pixels at 96 dots per
// inch (the windows are at most 665 by 638): left and top within plus or minus this,
// width and height from 0 to this. Then no sum of them comes near the int limits.
inline constexpr int kModuleBoxReach = 32767;

// Whether `numbers` make a label box that a module may give: four whole numbers,
// left, top, width and height, each within kModuleBoxReach as above. Anything else
// damages the module.
bool IsModuleBox(std::span<const double> numbers);

// `current_directory` joined with the module's file name.
std::string ModuleFilePath(std::string_view current_directory);

// What the user's settings say about the interface language.
struct LanguagePreferences {
  // A configured override: comma-separated extensions, tried alone. None on Linux.
  std::optional<std::string> override_list;
  // The preferred interface languages, most wanted first ("en-US", "fa-IR", ...).
  std::vector<std::string> ui_languages;
  // The user's default interface language.
  std::string default_language;
};

// The three-letter abbreviation of a language tag, as the module extensions use it
// ("en-US" gives "ENU", "fa-IR" "FAR", "en-GB" "ENG"); empty for "C"/"POSIX" or an
// unreadable tag. Accepts "en-US", "en_US.UTF-8", "en-Latn-US" and bare "en".
std::string LanguageAbbreviation(std::string_view language_tag);

// The executable's path without its extension, ending with the dot before it; a
// file name without a dot gets one appended ("/opt/t/Tressel" gives "/opt/t/Tressel.").
std::string ModuleBody(std::string_view executable_path);

// The module extensions to try, in order: the override's entries and nothing else
// when there is one; otherwise each preferred interface language, the default
// language's abbreviation, and the abbreviation's first two letters.
std::vector<std::string> ModuleExtensions(const LanguagePreferences& preferences);

// The entry of `entries` whose name equals `wanted` ignoring ASCII letter case; an
// exact match wins over others.
std::optional<std::string> MatchIgnoringCase(std::string_view wanted,
                                             std::span<const std::string> entries);

// The module that applies to this run: the first candidate, body + extension, that a
// search of the executable's folder finds (ignoring letter case). Its full path.
std::optional<std::string> FindLanguageModule(std::string_view executable_path,
                                              const LanguagePreferences& preferences);

}  // namespace tressel::core
