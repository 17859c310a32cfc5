// The order in which a listing gives a folder's names: NTFS's, letter case aside,
// by UTF-16 code unit, whatever bytes the names are made of here.
#include "platform/name_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace tressel::platform {
namespace {

// --- Upper case of one code unit ----------------------------------------------------

struct UnitCase {
  const char* name;
  char16_t unit;
  char16_t upper;
};

class UpperCaseOfUnitTable : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UpperCaseOfUnitTable, IsTheSimpleMappingOfOneUnit) {
  EXPECT_EQ(static_cast<int>(UpperCaseOfUnit(GetParam().unit)), static_cast<int>(GetParam().upper));
  // Upper case is upper case already.
  EXPECT_EQ(static_cast<int>(UpperCaseOfUnit(GetParam().upper)),
            static_cast<int>(GetParam().upper));
}

constexpr UnitCase kUnits[] = {
    UnitCase{"AsciiLetter", u'a', u'A'},
    UnitCase{"AsciiLastLetter", u'z', u'Z'},
    UnitCase{"AsciiUpperLetter", u'Q', u'Q'},
    UnitCase{"Digit", u'7', u'7'},
    UnitCase{"Underscore", u'_', u'_'},
    UnitCase{"Backtick", u'`', u'`'},
    UnitCase{"LatinOneEAcute", u'\u00E9', u'\u00C9'},
    UnitCase{"DivisionSignBetweenLetters", u'\u00F7', u'\u00F7'},
    UnitCase{"YWithDiaeresisIntoLatinExtended", u'\u00FF', u'\u0178'},
    UnitCase{"MicroSignIntoGreek", u'\u00B5', u'\u039C'},
    UnitCase{"SharpSHasNoOneUnitUpperCase", u'\u00DF', u'\u00DF'},
    UnitCase{"AlternatingLowerInLatinExtendedA", u'\u0101', u'\u0100'},
    UnitCase{"AlternatingUpperInLatinExtendedA", u'\u0100', u'\u0100'},
    UnitCase{"DotlessI", u'\u0131', u'I'},
    UnitCase{"GreekAlpha", u'\u03B1', u'\u0391'},
    UnitCase{"GreekFinalSigma", u'\u03C2', u'\u03A3'},
    UnitCase{"GreekAlphaWithYpogegrammeni", u'\u1FB3', u'\u1FBC'},
    UnitCase{"CyrillicYa", u'\u044F', u'\u042F'},
    UnitCase{"CyrillicIo", u'\u0451', u'\u0401'},
    UnitCase{"ArmenianAyb", u'\u0561', u'\u0531'},
    UnitCase{"PersianBeHasNoCase", u'\u0628', u'\u0628'},
    UnitCase{"PersianYehHasNoCase", u'\u06CC', u'\u06CC'},
    UnitCase{"FullwidthA", u'\uFF41', u'\uFF21'},
    UnitCase{"HighSurrogateIsItself", 0xD835, 0xD835},
    UnitCase{"LowSurrogateIsItself", 0xDCFF, 0xDCFF},
    UnitCase{"LastUnit", 0xFFFF, 0xFFFF},
};

INSTANTIATE_TEST_SUITE_P(Units, UpperCaseOfUnitTable, ::testing::ValuesIn(kUnits),
                         tressel::test::CaseName());

TEST(UpperCaseOfUnit, IsUpperCaseAlreadyForEveryUnitItGives) {
  // A run of the table cut at the wrong step would map an upper-case letter again.
  int mapped = 0;
  for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const char16_t upper = UpperCaseOfUnit(static_cast<char16_t>(unit));
    EXPECT_EQ(static_cast<int>(UpperCaseOfUnit(upper)), static_cast<int>(upper))
        << "U+" << std::hex << static_cast<int>(unit);
    mapped += upper != unit ? 1 : 0;
  }
  // Unicode 14.0 upper-cases 1,190 units of the plane, one unit each.
  EXPECT_EQ(mapped, 1190);
}

// --- Two names ----------------------------------------------------------------------

struct PairCase {
  const char* name;
  std::string first;   // comes before
  std::string second;  // comes after
};

class NameSortsBeforeTable : public ::testing::TestWithParam<PairCase> {};

TEST_P(NameSortsBeforeTable, PutsTheFirstNameFirstAndNeverTheSecond) {
  EXPECT_TRUE(NameSortsBefore(GetParam().first, GetParam().second));
  EXPECT_FALSE(NameSortsBefore(GetParam().second, GetParam().first));
  EXPECT_FALSE(NameSortsBefore(GetParam().first, GetParam().first));
  EXPECT_FALSE(NameSortsBefore(GetParam().second, GetParam().second));
}

// Several rows are ones where the order of bytes says the opposite.
const PairCase kPairs[] = {
    PairCase{"DigitsByUnitNotByValue", "10", "9"},
    PairCase{"DigitsBeforeLetters", "9", "alpha"},
    PairCase{"LowerCaseBeforeAnUpperCaseLaterLetter", "alpha", "Beta"},
    PairCase{"UnderscoreAfterUpperCaseZ", "Zeta", "_u"},
    PairCase{"UnderscoreAfterLowerCaseLetters", "zeta", "_u"},
    PairCase{"AlphaBeforeUnderscore", "alpha", "_u"},
    PairCase{"BacktickAfterUnderscore", "_u", "`u"},
    PairCase{"ShorterNameFirst", "Beta", "beta2"},
    PairCase{"EqualButForCaseByBytes", "A", "a"},
    PairCase{"EqualButForCaseLongerByBytes", "Alpha", "aLPHA"},
    PairCase{"CaseDecidesOnlyAtTheEnd", "aa", "Ab"},
    PairCase{"PersianMaddaBeforeAlef", "\u0622", "\u0627\u0644\u0641"},  // آ, الف
    PairCase{"PersianAlefBeforeBe", "\u0627\u0644\u0641", "\u0628"},     // الف, ب
    PairCase{"PersianPeBeforeYeh", "\u067E", "\u06CC"},                  // پ, ی
    PairCase{"LatinBeforePersian", "zebra", "\u0622"},
    PairCase{"LatinOneCaseAside", "\u00E9a", "\u00C9b"},            // éa, Éb
    PairCase{"LatinOneAfterAscii", "f", "\u00E9"},                  // f, é
    PairCase{"GreekCaseAside", "\u03B1\u03B2", "\u0391\u0393"},     // αβ, ΑΓ
    PairCase{"CyrillicCaseAside", "\u044F\u0431", "\u042F\u0449"},  // яб, Ящ
    PairCase{"EqualButForGreekCaseByBytes", "\u0391", "\u03B1"},    // Α, α
    // U+1F600 is the pair D83D DE00, before U+FF21 in UTF-16 and after it as a
    // code point (and as bytes).
    PairCase{"SurrogatePairsBeforeTheEndOfThePlane", "\U0001F600", "\uFF41"},
    // Letters beyond the plane keep their case: unit by unit, a surrogate is itself.
    PairCase{"SupplementaryLettersKeepTheirCase", "\U00010400b", "\U00010428a"},  // Deseret
    // Bytes that begin no valid UTF-8 sequence: units 0xDC00 + byte.
    PairCase{"StrayByteAfterTheValidPrefix", "bad", "bad\xFF"},
    PairCase{"StrayByteAfterTwoByteLetters", "bad\xC3\xA9", "bad\xFF"},
    PairCase{"StrayBytesByValue", "bad\xFE", "BAD\xFF"},
    PairCase{"StrayByteBeforeFullwidth", "bad\xFF", "bad\uFF41"},
    PairCase{"TruncatedSequence", "bad\xC3", "bad\xFF"},
    PairCase{"TruncatedSequenceEqualButForCase", "BAD\xC3", "bad\xC3"},
    PairCase{"OverlongFormIsTwoStrayBytes", "\xC0\xAF", "\xC0\xB0"},
    PairCase{"StrayByteNotUpperCased", "\xC3\xA9", "\xC9"},
    PairCase{"EncodedSurrogateIsThreeStrayBytes", "\xF0\x90\x80\x80", "\xED\xA0\x80"},
};

INSTANTIATE_TEST_SUITE_P(Pairs, NameSortsBeforeTable, ::testing::ValuesIn(kPairs),
                         tressel::test::CaseName());

// --- A whole folder -----------------------------------------------------------------

TEST(NameSortsBefore, SortsAFoldersNamesIntoOneOrderWhateverOrderTheyCameIn) {
  const std::vector<std::string> expected = {
      "10",    "9",  "A",       "a",       "alpha",  "bad\xFF", "Beta",   "beta2",
      "Zeta",  "_u", "\u00E9a", "\u00C9b", "\u0391", "\u03B1",  "\u0622", "\u0627\u0644\u0641",
      "\u0628"};
  std::vector<std::string> names = expected;
  // Whatever order the system gives: every rotation, forwards and backwards.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t turn = 0; turn < names.size(); ++turn) {
      std::rotate(names.begin(), names.begin() + 1, names.end());
      std::vector<std::string> sorted = names;
      std::sort(sorted.begin(), sorted.end(), NameSortsBefore);
      EXPECT_EQ(sorted, expected) << "turn " << turn << ", pass " << pass;
    }
    std::reverse(names.begin(), names.end());
  }
}

}  // namespace
}  // namespace tressel::platform
