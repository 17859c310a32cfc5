/*
 * Finds the language module that belongs to an executable, and checks the label boxes a module
 * gives. FindLanguageModule cuts the executable's path down to its body, has the preferences
 * turned into an ordered list of extensions, and compares body plus extension with the names in
 * the executable's folder. LanguageAbbreviation supplies the last entries of that list from the
 * default language. The functions keep no state between calls.
 */
#include "core/startup/language_module.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <utility>

#include "platform/directory.h"
#include "platform/path_text.h"

namespace tressel::core {

namespace {

struct Abbreviation {
  std::string_view tag;
  std::string_view letters;
};

// The system's abbreviations where they do not follow language + first region
// letter, and the usual ones for the most common languages.
constexpr std::array kAbbreviations = {
    Abbreviation{"ar-EG", "ARE"}, Abbreviation{"ar-SA", "ARA"}, Abbreviation{"cs-CZ", "CSY"},
    Abbreviation{"da-DK", "DAN"}, Abbreviation{"de-AT", "DEA"}, Abbreviation{"de-CH", "DES"},
    Abbreviation{"de-DE", "DEU"}, Abbreviation{"de-LI", "DEC"}, Abbreviation{"de-LU", "DEL"},
    Abbreviation{"el-GR", "ELL"}, Abbreviation{"en-AU", "ENA"}, Abbreviation{"en-BZ", "ENL"},
    Abbreviation{"en-CA", "ENC"}, Abbreviation{"en-GB", "ENG"}, Abbreviation{"en-IE", "ENI"},
    Abbreviation{"en-IN", "ENN"}, Abbreviation{"en-JM", "ENJ"}, Abbreviation{"en-MY", "ENM"},
    Abbreviation{"en-NZ", "ENZ"}, Abbreviation{"en-PH", "ENP"}, Abbreviation{"en-SG", "ENE"},
    Abbreviation{"en-TT", "ENT"}, Abbreviation{"en-US", "ENU"}, Abbreviation{"en-ZA", "ENS"},
    Abbreviation{"en-ZW", "ENW"}, Abbreviation{"es-AR", "ESS"}, Abbreviation{"es-ES", "ESN"},
    Abbreviation{"es-MX", "ESM"}, Abbreviation{"fa-IR", "FAR"}, Abbreviation{"fi-FI", "FIN"},
    Abbreviation{"fr-BE", "FRB"}, Abbreviation{"fr-CA", "FRC"}, Abbreviation{"fr-CH", "FRS"},
    Abbreviation{"fr-FR", "FRA"}, Abbreviation{"fr-LU", "FRL"}, Abbreviation{"fr-MC", "FRM"},
    Abbreviation{"he-IL", "HEB"}, Abbreviation{"hi-IN", "HIN"}, Abbreviation{"hu-HU", "HUN"},
    Abbreviation{"it-CH", "ITS"}, Abbreviation{"it-IT", "ITA"}, Abbreviation{"ja-JP", "JPN"},
    Abbreviation{"ko-KR", "KOR"}, Abbreviation{"nb-NO", "NOR"}, Abbreviation{"nl-BE", "NLB"},
    Abbreviation{"nl-NL", "NLD"}, Abbreviation{"pl-PL", "PLK"}, Abbreviation{"ps-AF", "PAS"},
    Abbreviation{"pt-BR", "PTB"}, Abbreviation{"pt-PT", "PTG"}, Abbreviation{"ru-RU", "RUS"},
    Abbreviation{"sv-SE", "SVE"}, Abbreviation{"tr-TR", "TRK"}, Abbreviation{"uk-UA", "UKR"},
    Abbreviation{"ur-PK", "URD"}, Abbreviation{"zh-CN", "CHS"}, Abbreviation{"zh-HK", "ZHH"},
    Abbreviation{"zh-TW", "CHT"},
};

// A language named without a region stands for its main region.
using MainRegion = std::pair<std::string_view, std::string_view>;
// Each pair joins to a tag that kAbbreviations lists, so bare "en" becomes "en-US" and then "ENU".
// The array size is written out and must grow with the table.
constexpr std::array<MainRegion, 27> kMainRegions = {{
    {"ar", "SA"}, {"cs", "CZ"}, {"da", "DK"}, {"de", "DE"}, {"el", "GR"}, {"en", "US"},
    {"es", "ES"}, {"fa", "IR"}, {"fi", "FI"}, {"fr", "FR"}, {"he", "IL"}, {"hi", "IN"},
    {"hu", "HU"}, {"it", "IT"}, {"ja", "JP"}, {"ko", "KR"}, {"nb", "NO"}, {"nl", "NL"},
    {"pl", "PL"}, {"ps", "AF"}, {"pt", "BR"}, {"ru", "RU"}, {"sv", "SE"}, {"tr", "TR"},
    {"uk", "UA"}, {"ur", "PK"}, {"zh", "CN"},
}};

// The character functions are undefined for negative values, which a plain char can hold for
// non-ASCII bytes; hence the cast through unsigned char here and in the next two helpers.
char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
bool IsAlpha(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool AllAlpha(std::string_view s) {
  return std::all_of(s.begin(), s.end(), IsAlpha);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

std::vector<std::string_view> Subtags(std::string_view tag) {
  // A POSIX locale name carries its code set and modifier after '.' and '@'.
  tag = tag.substr(0, tag.find_first_of(".@"));
  std::vector<std::string_view> parts;
  while (!tag.empty()) {
    const std::size_t end = tag.find_first_of("-_");
    parts.push_back(tag.substr(0, end));
    // Without the npos case, end + 1 would wrap to 0, the tag would never shrink and the loop
    // would not end.
    tag = end == std::string_view::npos ? std::string_view() : tag.substr(end + 1);
  }
  return parts;
}

// Blanks around an entry are trimmed and empty entries dropped: " ENU, ,FAR" gives "ENU" and
// "FAR".
std::vector<std::string> SplitAtCommas(std::string_view list) {
  std::vector<std::string> entries;
  for (;;) {
    const std::size_t comma = list.find(',');
    std::string_view entry = list.substr(0, comma);
    while (!entry.empty() && entry.front() == ' ') {
      entry.remove_prefix(1);
    }
    while (!entry.empty() && entry.back() == ' ') {
      entry.remove_suffix(1);
    }
    if (!entry.empty()) {
      entries.emplace_back(entry);
    }
    if (comma == std::string_view::npos) {
      return entries;
    }
    list.remove_prefix(comma + 1);
  }
}

// NaN fails both comparisons and an infinity fails one of them, so only finite values within the
// range reach the whole-number test.
bool WholeWithin(double value, double low, double high) {
  return value >= low && value <= high && std::trunc(value) == value;
}

}  // namespace

bool IsModuleBox(std::span<const double> numbers) {
  constexpr double kReach = kModuleBoxReach;
  // The count is tested first, as it guards the indexing after it. The box 0, -5, 100, 20.5 is
  // refused for its height, which is not whole.
  return numbers.size() == 4 && WholeWithin(numbers[0], -kReach, kReach) &&
         WholeWithin(numbers[1], -kReach, kReach) && WholeWithin(numbers[2], 0, kReach) &&
         WholeWithin(numbers[3], 0, kReach);
}

std::string ModuleFilePath(std::string_view current_directory) {
  std::string path(current_directory);
  path += platform::kSeparator;
  path += kModuleFileName;
  return path;
}

std::string LanguageAbbreviation(std::string_view language_tag) {
  const auto parts = Subtags(language_tag);
  if (parts.empty() || parts[0].size() != 2 || !AllAlpha(parts[0])) {
    return {};  // "C", "POSIX" and three-letter languages have no abbreviation here
  }
  std::string language{Lower(parts[0][0]), Lower(parts[0][1])};
  std::string region;
  // The first two-letter part after the language is the region; others are passed over.
  // "en-Latn-US" skips "Latn" and finds "US", while "es-419" finds none and falls back to "ES",
  // giving "ESN".
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].size() == 2 && AllAlpha(parts[i])) {
      region = {Upper(parts[i][0]), Upper(parts[i][1])};
      break;
    }
  }
  if (region.empty()) {
    for (const auto& [lang, main_region] : kMainRegions) {
      if (lang == language) {
        region = main_region;
      }
    }
  }
  // Language and region were brought to lower and upper case above, so an exact comparison with
  // the table is enough. With no region the tag ends in a hyphen and matches nothing.
  const std::string tag = language + "-" + region;
  for (const Abbreviation& known : kAbbreviations) {
    if (known.tag == tag) {
      return std::string(known.letters);
    }
  }
  // Unlisted: the language, then the region's first letter (or the language's last).
  std::string letters{Upper(language[0]), Upper(language[1])};
  // "sw-KE" gives "SWK", and "sw" alone, which has no main region in the table, gives "SWW".
  letters += region.empty() ? Upper(language[1]) : region[0];
  return letters;
}

std::string ModuleBody(std::string_view executable_path) {
  const std::string_view name = platform::FileNameOf(executable_path);
  // The dot is sought in the file name only, so one in a folder's name is not taken for the start
  // of an extension.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    return std::string(executable_path) + ".";
  }
  // The name is the tail of the path, so its start plus the dot's index, plus one, keeps the dot.
  // For "/opt/t/app.exe" that is 14 - 7 + 3 + 1 = 11 characters, "/opt/t/app.".
  return std::string(executable_path.substr(0, executable_path.size() - name.size() + dot + 1));
}

std::vector<std::string> ModuleExtensions(const LanguagePreferences& preferences) {
  // An override that is present but holds no entries still counts: the list comes back empty and
  // no module is looked for.
  if (preferences.override_list) {
    return SplitAtCommas(*preferences.override_list);
  }
  std::vector<std::string> extensions;
  for (const std::string& language : preferences.ui_languages) {
    if (!language.empty()) {
      extensions.push_back(language);
    }
  }
  // The abbreviations come after the full tags, as a fallback. Interface language "fa-IR" with
  // default "en-GB" gives "fa-IR", "ENG", "EN".
  const std::string abbreviation = LanguageAbbreviation(preferences.default_language);
  if (!abbreviation.empty()) {
    extensions.push_back(abbreviation);
    extensions.push_back(abbreviation.substr(0, 2));
  }
  return extensions;
}

std::optional<std::string> MatchIgnoringCase(std::string_view wanted,
                                             std::span<const std::string> entries) {
  std::optional<std::string> match;
  for (const std::string& entry : entries) {
    if (entry == wanted) {
      return entry;
    }
    // Remembers only the first match that differs in case and keeps looking, since an exact one
    // may still follow.
    if (!match && EqualIgnoringCase(entry, wanted)) {
      match = entry;
    }
  }
  return match;
}

std::optional<std::string> FindLanguageModule(std::string_view executable_path,
                                              const LanguagePreferences& preferences) {
  const std::string body = ModuleBody(executable_path);
  // A view into `body`, which must stay alive and unchanged while the stem is in use.
  const std::string_view stem = platform::FileNameOf(body);
  const std::string folder = body.substr(0, body.size() - stem.size());
  // An empty folder is searched as ".", but `folder` itself stays empty, so the result is then a
  // bare file name.
  const std::vector<std::string> entries = platform::EntryNamesIn(folder.empty() ? "." : folder);
  // The order of the extensions decides, not that of the folder: a later extension is tried only
  // when the earlier ones match no entry.
  for (const std::string& extension : ModuleExtensions(preferences)) {
    if (auto name = MatchIgnoringCase(std::string(stem) + extension, entries)) {
      // Returns the name as the folder spells it, which matters where file names are
      // case-sensitive.
      return folder + *name;
    }
  }
  return std::nullopt;
}

}  // namespace tressel::core
