// --update's comparison of times, as finely as the destination's file system keeps them,
// and the digest a report records.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "core/copy/content_digest.h"
#include "core/copy/fast_copy.h"
#include "support/case_name.h"

namespace tressel::core {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

struct TimesCase {
  const char* name;
  std::int64_t destination_ns;
  std::int64_t source_ns;
  bool older;
};

void PrintTo(const TimesCase& c, std::ostream* os) {
  *os << c.name;
}

class UpdateTimes : public ::testing::TestWithParam<TimesCase> {};

TEST_P(UpdateTimes, TellAnOlderDestination) {
  EXPECT_EQ(OlderThan(GetParam().destination_ns, GetParam().source_ns), GetParam().older);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateTimes,
    ::testing::Values(
        TimesCase{"ASecondOlder", 100 * kSecond, 101 * kSecond, true},
        TimesCase{"TheSameTime", 100 * kSecond, 100 * kSecond, false},
        TimesCase{"Newer", 101 * kSecond, 100 * kSecond, false},
        TimesCase{"NanosecondsOlder", 100 * kSecond + 7, 100 * kSecond + 8, true},
        // A file system of whole seconds: the source's fraction does not count.
        TimesCase{"WholeSecondsAgainstAFraction", 100 * kSecond, 100 * kSecond + 500'000'000,
                  false},
        TimesCase{"WholeSecondsAgainstTheNextSecond", 100 * kSecond, 101 * kSecond + 1, true},
        // NTFS keeps 100 ns.
        TimesCase{"HundredNanosecondsAgainstFiner", 100 * kSecond + 300, 100 * kSecond + 399,
                  false},
        TimesCase{"HundredNanosecondsOlder", 100 * kSecond + 300, 100 * kSecond + 400, true},
        TimesCase{"MillisecondsAgainstFiner", 100 * kSecond + 5'000'000, 100 * kSecond + 5'999'999,
                  false},
        TimesCase{"Before1970", -2 * kSecond, -kSecond, true},
        TimesCase{"Before1970AFractionLater", -2 * kSecond, -kSecond - 1, false},
        TimesCase{"Before1970SameSecond", -2 * kSecond, -2 * kSecond + 5, false}),
    tressel::test::CaseName());

TEST(ContentDigests, AreXxh3Of128BitsWrittenInHexadecimal) {
  // XXH3-128 of no bytes, as xxHash's own test vectors give it.
  EXPECT_EQ(DigestOf({}).Text(), "xxh3-128:99aa06d3014798d86001c324468d497f");
  const std::string text = "hello\n";
  const auto bytes = std::as_bytes(std::span(text));
  EXPECT_EQ(DigestOf(bytes).Text(), "xxh3-128:6bba86c7e069f56d5a10b435f1c8e49c");
  EXPECT_NE(DigestOf(bytes.first(5)), DigestOf(bytes));
}

TEST(BackupNames, AreTheNameAndATilde) {
  EXPECT_EQ(BackupName("index.html"), "index.html~");
}

}  // namespace
}  // namespace tressel::core
