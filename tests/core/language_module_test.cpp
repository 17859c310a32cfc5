/*
 * Checks the search for a language module, first in its parts and then as a whole. A language tag
 * yields a short abbreviation, the preferences yield an ordered list of extensions, the
 * executable's path yields the body those extensions follow, and file names are matched without
 * regard to case. The fixture tests then put small files in a temporary folder and run the full
 * search there, where the earliest extension that has a file decides the result.
 */
#include "core/startup/language_module.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace tressel {
namespace {

using core::LanguagePreferences;
using test::TempDir;
using ::testing::ElementsAre;

// Empty `letters` means that the tag has no abbreviation, as for "C", "POSIX", an empty tag and
// "haw-US", whose language part is three letters long.
struct AbbreviationCase {
  const char* tag;
  const char* letters;
};

class LanguageAbbreviationTable : public ::testing::TestWithParam<AbbreviationCase> {};

TEST_P(LanguageAbbreviationTable, GivesTheThreeLetters) {
  EXPECT_EQ(core::LanguageAbbreviation(GetParam().tag), GetParam().letters);
}

// Letter case, the separator, a script part and a codeset or modifier suffix leave the result
// unchanged, so "EN-us", "en-Latn-US" and "en_US.UTF-8" all give ENU. The region does matter:
// "en-GB" gives ENG. A bare language still gets a full abbreviation, as "fa" gives FAR.
INSTANTIATE_TEST_SUITE_P(
    Tags, LanguageAbbreviationTable,
    ::testing::Values(AbbreviationCase{"en-US", "ENU"}, AbbreviationCase{"en_US.UTF-8", "ENU"},
                      AbbreviationCase{"en-Latn-US", "ENU"}, AbbreviationCase{"en", "ENU"},
                      AbbreviationCase{"EN-us", "ENU"}, AbbreviationCase{"en_US@euro", "ENU"},
                      AbbreviationCase{"en-GB", "ENG"}, AbbreviationCase{"en-AU", "ENA"},
                      AbbreviationCase{"en-CA", "ENC"}, AbbreviationCase{"fa-IR", "FAR"},
                      AbbreviationCase{"fa", "FAR"}, AbbreviationCase{"fa_IR.UTF-8", "FAR"},
                      AbbreviationCase{"de-DE", "DEU"}, AbbreviationCase{"de-CH", "DES"},
                      AbbreviationCase{"fr-CA", "FRC"}, AbbreviationCase{"zh-Hans-CN", "CHS"},
                      AbbreviationCase{"pt-BR", "PTB"},
                      // Unlisted: language and the region's first letter.
                      AbbreviationCase{"xx-YZ", "XXY"}, AbbreviationCase{"en-KE", "ENK"},
                      AbbreviationCase{"C", ""}, AbbreviationCase{"POSIX", ""},
                      AbbreviationCase{"C.UTF-8", ""}, AbbreviationCase{"", ""},
                      AbbreviationCase{"haw-US", ""}));

struct BodyCase {
  const char* executable;
  const char* body;
};

class ModuleBodyTable : public ::testing::TestWithParam<BodyCase> {};

TEST_P(ModuleBodyTable, CutsTheExtensionOfTheFileNameOnly) {
  EXPECT_EQ(core::ModuleBody(test::Native(GetParam().executable)), test::Native(GetParam().body));
}

// The body keeps its final dot, so an extension can be appended directly. Only the last dot of the
// file name counts: "/a.b/Tressel.old.bin" becomes "/a.b/Tressel.old.", and the dot in ".local"
// cuts nothing because it belongs to a folder.
INSTANTIATE_TEST_SUITE_P(
    Paths, ModuleBodyTable,
    ::testing::Values(BodyCase{"/opt/tressel/Tressel", "/opt/tressel/Tressel."},
                      BodyCase{"/opt/tressel/Tressel.exe", "/opt/tressel/Tressel."},
                      BodyCase{"/home/u/.local/bin/Tressel", "/home/u/.local/bin/Tressel."},
                      BodyCase{"/a.b/Tressel.old.bin", "/a.b/Tressel.old."},
                      BodyCase{"Tressel", "Tressel."}));

TEST(ModuleExtensions, PreferredLanguagesThenAbbreviationThenItsFirstTwoLetters) {
  LanguagePreferences preferences;
  preferences.ui_languages = {"en-Latn-US", "en-US", "en"};
  preferences.default_language = "en-US";
  // "en" and "EN" both stay in the list, so entries that differ only in case are not merged.
  EXPECT_THAT(core::ModuleExtensions(preferences),
              ElementsAre("en-Latn-US", "en-US", "en", "ENU", "EN"));
}

TEST(ModuleExtensions, AConfiguredOverrideIsTriedAloneInItsOrder) {
  LanguagePreferences preferences;
  // The list is split at commas, the space before ENU is dropped and the empty item between the
  // two commas is skipped. Nothing derived from en-US is added after it.
  preferences.override_list = "DEU, ENU,,FAR";
  preferences.ui_languages = {"en-US"};
  preferences.default_language = "en-US";
  EXPECT_THAT(core::ModuleExtensions(preferences), ElementsAre("DEU", "ENU", "FAR"));
}

TEST(ModuleExtensions, NoAbbreviationForTheCLocale) {
  LanguagePreferences preferences;
  preferences.ui_languages = {"C"};
  preferences.default_language = "C";
  // Without an abbreviation there are no first two letters to add either, so the tag itself is the
  // sole candidate.
  EXPECT_THAT(core::ModuleExtensions(preferences), ElementsAre("C"));
}

TEST(MatchIgnoringCase, PrefersTheExactSpellingAndIgnoresOtherNames) {
  // The lower-case name stands first so that the exact match has to win over an earlier loose one.
  // "TRESSEL.enu" has no exact spelling here and takes the first loose match. Names must agree
  // over their full length, so "Tressel.E" and "Tressel.ENUX" find nothing.
  const std::vector<std::string> entries = {"tressel.enu", "Tressel.ENU", "Tressel.EN"};
  EXPECT_EQ(core::MatchIgnoringCase("Tressel.ENU", entries), "Tressel.ENU");
  EXPECT_EQ(core::MatchIgnoringCase("TRESSEL.enu", entries), "tressel.enu");
  EXPECT_EQ(core::MatchIgnoringCase("Tressel.EN", entries), "Tressel.EN");
  EXPECT_EQ(core::MatchIgnoringCase("Tressel.E", entries), std::nullopt);
  EXPECT_EQ(core::MatchIgnoringCase("Tressel.ENUX", entries), std::nullopt);
}

// The executable is never created in the folder; the search needs just its path, from which it
// takes the folder and the file name.
class FindLanguageModuleTest : public ::testing::Test {
 protected:
  void Put(const std::string& name) { test::WriteFileBytes(dir_ / name, "module"); }
  std::optional<std::string> Find(const LanguagePreferences& preferences) {
    return core::FindLanguageModule(dir_ / "Tressel", preferences);
  }
  // The fields are the override, the preferred languages and the default language, in that order.
  static LanguagePreferences AmericanEnglish() { return {std::nullopt, {"en-US", "en"}, "en-US"}; }

  TempDir dir_;
};

TEST_F(FindLanguageModuleTest, FindsTheModuleBesideTheExecutableIgnoringCase) {
  Put("tressel.enu");
  EXPECT_EQ(Find(AmericanEnglish()), dir_ / "tressel.enu");
}

TEST_F(FindLanguageModuleTest, AnEarlierCandidateWins) {
  Put("Tressel.ENU");
  Put("Tressel.en-US");
  EXPECT_EQ(Find(AmericanEnglish()), dir_ / "Tressel.en-US");
}

TEST_F(FindLanguageModuleTest, TheFirstTwoLettersComeLast) {
  Put("Tressel.EN");
  // "en" is left out of the languages on purpose: it would match "Tressel.EN" regardless of case
  // and hide the last step. The candidates are en-US, ENU and then EN.
  LanguagePreferences preferences{std::nullopt, {"en-US"}, "en-US"};
  EXPECT_EQ(Find(preferences), dir_ / "Tressel.EN");
}

TEST_F(FindLanguageModuleTest, AnotherLanguageDoesNotPickTheEnglishModule) {
  Put("Tressel.ENU");
  // These preferences lead to FAR, ENG and no abbreviation at all, so none of them reaches ENU.
  EXPECT_EQ(Find({std::nullopt, {"fa-IR", "fa"}, "fa-IR"}), std::nullopt);
  EXPECT_EQ(Find({std::nullopt, {"en-GB", "en"}, "en-GB"}), std::nullopt);
  EXPECT_EQ(Find({std::nullopt, {"C"}, "C"}), std::nullopt);
}

TEST_F(FindLanguageModuleTest, AnOverrideNamingTheModuleWinsOverAnyLanguage) {
  Put("Tressel.ENU");
  EXPECT_EQ(Find({std::string("ENU"), {"fa-IR"}, "fa-IR"}), dir_ / "Tressel.ENU");
  // A failed override ends the search: en-US would have led to the ENU file, yet nothing is
  // returned.
  EXPECT_EQ(Find({std::string("DEU"), {"en-US"}, "en-US"}), std::nullopt);
}

TEST_F(FindLanguageModuleTest, TheExecutableUnderAnotherNameLooksForItsOwnName) {
  Put("Tressel.ENU");
  EXPECT_EQ(core::FindLanguageModule(dir_ / "Other", AmericanEnglish()), std::nullopt);
  Put("Other.ENU");
  EXPECT_EQ(core::FindLanguageModule(dir_ / "Other", AmericanEnglish()), dir_ / "Other.ENU");
}

TEST_F(FindLanguageModuleTest, AModuleInAnotherFolderIsNotSeen) {
  std::filesystem::create_directory(dir_ / "bin");
  Put("Tressel.ENU");
  // Just the executable's own folder is searched, not its parent, which holds the module.
  EXPECT_EQ(core::FindLanguageModule(dir_ / "bin/Tressel", AmericanEnglish()), std::nullopt);
}

TEST(ModuleFilePath, JoinsTheDirectoryAsGivenWithTheName) {
  EXPECT_EQ(core::ModuleFilePath(test::Native("/home/user/tools")),
            test::Native("/home/user/tools/Tressel.ENU"));
  // A separator is added even when the directory already ends in one, hence the double slash.
  EXPECT_EQ(core::ModuleFilePath(test::Native("/")), test::Native("//Tressel.ENU"));
}

}  // namespace
}  // namespace tressel
