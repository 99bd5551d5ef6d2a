// Built with the checking standard library (_GLIBCXX_DEBUG): a sort or search over a comparison that is not a
// strict weak order aborts here instead of passing unnoticed.
#include "viewmodels/common/RowKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Rows whose values come from small sets, so that equal values, NaN, infinities and missing times meet often.
std::vector<RowKeys> Mixed(const std::vector<std::string>& paths) {
    const double numbers[] = {NaN, Infinity, -Infinity, 0.0, -0.0, 1.5, 1.5, 2.0};
    const char* texts[] = {"", "ha", "oiii", "ha"};
    std::vector<RowKeys> rows;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        RowKeys keys;
        // Points into the caller's vector, which must outlive the rows and not reallocate.
        keys.Path = &paths[i];
        keys.Rank = static_cast<int>(i * 7 % 4);
        // 5 and 3 share no factor with the eight numbers, so First and Second each run through all
        // of them, in different orders; rows 8 apart get equal pairs.
        keys.First = numbers[i * 5 % std::size(numbers)];
        keys.Second = numbers[i * 3 % std::size(numbers)];
        keys.Text = texts[i % std::size(texts)];
        keys.Target = texts[i * 3 % std::size(texts)];
        keys.HasTime = i % 3 != 0;
        // Filled in also where HasTime is false: row 3 has no time but holds 3000.
        keys.Time = static_cast<qint64>(i % 4) * 1000;
        rows.push_back(keys);
    }
    return rows;
}

std::vector<std::string> PathsOf(const std::vector<RowKeys>& rows) {
    std::vector<std::string> paths;
    for (const RowKeys& row : rows) {
        paths.push_back(*row.Path);
    }
    return paths;
}

TEST(RowKeysChecked, EveryKeySortsAndSearchesUnderTheCheckingLibraryAndDescendingIsTheReverse) {
    std::vector<std::string> paths;
    for (int i = 0; i < 64; ++i) {
        // 37 is odd, so the 64 numbers are all different and come out of order: 0, 37, 10, 47.
        // Distinct paths give Compare a way to tell otherwise equal rows apart.
        paths.push_back("/night/" + std::to_string((i * 37) % 64));
    }
    // Relies on SortKey running without gaps from 0 to Exposure; a key placed after it is not
    // tested until this bound moves.
    for (int key = 0; key <= static_cast<int>(SortKey::Exposure); ++key) {
        const auto sortKey = static_cast<SortKey>(key);
        std::vector<std::string> orders[2];
        for (const bool descending : {false, true}) {
            const auto less = [&](const RowKeys& a, const RowKeys& b) {
                return RowKeys::Compare(a, b, sortKey, descending) < 0;
            };
            std::vector<RowKeys> rows = Mixed(paths);
            std::sort(rows.begin(), rows.end(), less);
            std::vector<RowKeys> stable = Mixed(paths);
            std::stable_sort(stable.begin(), stable.end(), less);
            // std::sort may reorder rows that compare equal while std::stable_sort keeps them, so
            // agreement is assured only when different rows do not tie.
            EXPECT_EQ(PathsOf(rows), PathsOf(stable)) << key;
            for (const RowKeys& row : rows) {
                // Searching the sorted rows checks that they are ordered by the same comparison.
                EXPECT_TRUE(std::binary_search(rows.begin(), rows.end(), row, less)) << key;
            }
            orders[descending ? 1 : 0] = PathsOf(rows);
        }
        // Holds only if the order among rows with equal keys turns round as well.
        std::reverse(orders[1].begin(), orders[1].end());
        EXPECT_EQ(orders[0], orders[1]) << key;
    }
}

TEST(RowKeysChecked, NaNGoesFirstAndAMissingValueLast) {
    const std::string a = "/a";
    const std::string b = "/b";
    const std::string c = "/c";
    RowKeys nan{.Path = &a, .First = NaN};
    RowKeys number{.Path = &b, .First = 3};
    // Infinity stands for the missing value here.
    RowKeys missing{.Path = &c, .First = Infinity};
    EXPECT_LT(RowKeys::Compare(nan, number, SortKey::Altitude, false), 0);
    EXPECT_LT(RowKeys::Compare(number, missing, SortKey::Altitude, false), 0);
    // Descending turns the whole order round, so the missing value now comes before the number.
    EXPECT_GT(RowKeys::Compare(number, missing, SortKey::Altitude, true), 0);
    // NaN is unequal to itself under ==, yet a strict weak order needs a row to tie with itself.
    EXPECT_EQ(RowKeys::Compare(nan, nan, SortKey::Altitude, true), 0);
}

} // namespace
} // namespace halvorn::app
