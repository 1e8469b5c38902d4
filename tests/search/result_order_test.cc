// The compact result lists (PageIdList, the window's QueryLines) and the orderings the search
// sorts results with (StableSortByKey, DateKey), each against the plain containers and
// algorithms they stand in for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "search/id_order.h"
#include "search/page_id_list.h"
#include "search/query_lines.h"

namespace jb::search {
namespace {

using namespace std::string_literals;

// IDs of every shape a search may find: as header records hold them, shorter, empty, longer
// (an index entry's), holding zero bytes (also in the places a slot uses to point elsewhere),
// and of high bytes.
const std::vector<std::string> kShapes = {
    "0000000A", "FFFFFFFF", "A", "", "ABCDEFGHI", "AB\0CDEFG"s, "\0"s, "\0\x01"s, "\0\x01\x02\x03\x04\x05\x06\x07"s,
    "\x01", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "\x80\x01", "0000000A0000000B", "ABCDEFG\0"s, "ABCDEFGH",
};

TEST(PageIdList, KeepsEveryIdAsGiven) {
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::string> ids;
        for (int i = 0; i < 200; ++i) ids.push_back(kShapes[random() % kShapes.size()]);
        PageIdList list(ids);
        ASSERT_EQ(list.size(), ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(list[i], ids[i]) << "at " << i;
        EXPECT_EQ(list.Strings(), ids);
        EXPECT_TRUE(list == ids);
        EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), ids);

        // Removing one, then every copy of one, as the window's Reject and a zapped page do.
        const std::size_t at = random() % ids.size();
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(at));
        list.erase(at);
        ASSERT_EQ(list, ids);
        const std::string gone = kShapes[random() % kShapes.size()];
        const std::size_t copies = static_cast<std::size_t>(std::count(ids.begin(), ids.end(), gone));
        std::erase(ids, gone);
        EXPECT_EQ(list.erase_all(gone), copies) << "[" << gone << "]";
        ASSERT_EQ(list, ids);
    }
}

TEST(PageIdList, EqualListsCompareEqualHoweverBuilt) {
    // The same IDs, the long ones kept beside the slots in another order.
    PageIdList a(std::vector<std::string>{"X", "longer than eight", "Y", "with\0zero"s});
    PageIdList b(std::vector<std::string>{"with\0zero"s, "longer than eight"});
    b.erase(0);
    PageIdList c;
    c.push_back("X");
    c.push_back("longer than eight");
    c.push_back("Y");
    c.push_back("with\0zero"s);
    EXPECT_EQ(a, c);
    b.push_back("Z");
    EXPECT_NE(a, b);
    EXPECT_NE(a, PageIdList(std::vector<std::string>{"X", "longer than eight", "Y"}));
    EXPECT_NE(a, (std::vector<std::string>{"X", "longer than eigh", "Y", "with\0zero"s}));
    EXPECT_NE(PageIdList(std::vector<std::string>{""}), PageIdList(std::vector<std::string>{"\0"s}));
}

TEST(QueryLines, ReadsAsTheQueryTextFollowedByItsIds) {
    QueryLines lines;
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(lines.size(), 0u);
    EXPECT_EQ(lines, std::vector<std::string>{});
    lines.Open("cat ", PageIdList(std::vector<std::string>{"0000000A", "0000000B", "0000000A", "odd id of 17 bytes"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"cat ", "0000000A", "0000000B", "0000000A", "odd id of 17 bytes"}));
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"cat ", "0000000A", "0000000B", "0000000A", "odd id of 17 bytes"}));
    EXPECT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.front(), "cat ");
    EXPECT_EQ(lines[0], "cat ");
    EXPECT_EQ(lines[2], "0000000B");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"0000000A", "0000000B", "0000000A", "odd id of 17 bytes"}));
    lines.EraseLine(2);
    EXPECT_EQ(lines, (std::vector<std::string>{"cat ", "0000000A", "0000000A", "odd id of 17 bytes"}));
    lines.RemoveId("0000000A");
    EXPECT_EQ(lines, (std::vector<std::string>{"cat ", "odd id of 17 bytes"}));
    lines.RemoveId("odd id of 17 bytes");
    EXPECT_EQ(lines, std::vector<std::string>{"cat "}) << "a query without pages still has its text line";
    lines.clear();
    EXPECT_TRUE(lines.empty());
    lines.Open("", PageIdList{});
    EXPECT_EQ(lines, std::vector<std::string>{""});
}

// Keys that differ in few bits (days), in every bit, in none, and at both ends of the range,
// sorted from an arbitrary starting order; equal keys must keep that order.
TEST(StableSortByKey, SortsAsStableSortDoes) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    for (int round = 0; round < 200; ++round) {
        const std::size_t n = round % 20 == 19 ? 50000 : random() % 3000;
        std::vector<std::uint64_t> keyAt(n);
        const int mode = round % 4;
        for (std::uint64_t& k : keyAt) {
            const std::uint64_t r = random();
            k = mode == 0   ? DateKey(45000.0 - static_cast<double>(r % 3000))
                : mode == 1 ? r
                : mode == 2 ? 42
                            : (r & 1 ? ~std::uint64_t{0} - r % 3 : r % 3);
        }
        std::vector<std::uint32_t> positions(n);
        std::iota(positions.begin(), positions.end(), 0u);
        std::shuffle(positions.begin(), positions.end(), random);
        std::vector<std::uint32_t> expected = positions;
        std::stable_sort(expected.begin(), expected.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return keyAt[a] < keyAt[b]; });
        StableSortByKey(positions, keyAt);
        ASSERT_EQ(positions, expected) << "round " << round << ", mode " << mode << ", " << n << " keys";
    }
}

// The date keys order date-times as the search compares them: numerically, with -0 equal to 0
// and a value that is not a number counted as 0.
TEST(DateKey, OrdersAsTheSearchComparesDates) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {-inf, -1e300, -46000.5, -1, -1e-300, -0.0, 0.0, std::nan(""), -std::nan(""),
                             1e-300, 1, 46000, 46000.5, 46001, 1e300, inf};
    const auto compared = [](double v) { return std::isnan(v) ? 0.0 : v; };
    for (double a : values)
        for (double b : values) {
            EXPECT_EQ(DateKey(a) < DateKey(b), compared(a) < compared(b)) << a << " " << b;
            EXPECT_EQ(DateKey(a) == DateKey(b), compared(a) == compared(b)) << a << " " << b;
        }
}

}  // namespace
}  // namespace jb::search
