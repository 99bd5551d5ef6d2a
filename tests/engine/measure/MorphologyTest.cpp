/*
 * Checks that Morphology::OpenInPlace keeps a set pixel only if it belongs to a fully set 2 x 2
 * square inside the mask. Small pictures drawn as text go through Open, which parses them, opens
 * the mask and prints it back, so a failure shows readable rows. A random mask is then compared
 * with a brute-force answer, and masks too small for a square come last.
 */
#include "measure/Morphology.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace halvorn {
namespace {

// Masks written as rows of '#' (set) and '.' (unset).
std::vector<std::uint8_t> Parse(const std::vector<std::string>& rows) {
    std::vector<std::uint8_t> mask;
    for (const auto& row : rows) {
        for (const char c : row) {
            mask.push_back(c == '#' ? 1 : 0);
        }
    }
    return mask;
}

// The width must be positive and divide the mask's size, because the inner loop reads a whole row
// without a bounds check. Any nonzero cell prints as '#'.
std::vector<std::string> Print(const std::vector<std::uint8_t>& mask, int width) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < mask.size(); i += static_cast<std::size_t>(width)) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            row += mask[i + static_cast<std::size_t>(x)] != 0 ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// Needs at least one row, and rows of equal length, since the width is taken from the first one.
std::vector<std::string> Open(const std::vector<std::string>& rows) {
    auto mask = Parse(rows);
    const int width = static_cast<int>(rows[0].size());
    Morphology::OpenInPlace(mask, width, static_cast<int>(rows.size()));
    return Print(mask, width);
}

TEST(Morphology, OpeningRemovesSinglePixelsAndThinLinesButKeepsSquares) {
    EXPECT_EQ(Open({"......", ".#....", "......", "######", "......"}),
              (std::vector<std::string>{"......", "......", "......", "......", "......"}));
    // The lower shape keeps only the square at columns 3 and 4. Its pixel at column 2 and those at
    // column 5 have no complete square around them and go.
    EXPECT_EQ(Open({"##...#", "##...#", "...###", "..###."}),
              (std::vector<std::string>{"##....", "##....", "...##.", "...##."}));
    // Squares at every edge and corner of the picture survive.
    EXPECT_EQ(Open({"##..##", "##..##", "......", "##..##", "##..##"}),
              (std::vector<std::string>{"##..##", "##..##", "......", "##..##", "##..##"}));
}

TEST(Morphology, OpeningKeepsExactlyThePixelsOfFullSquares) {
    std::mt19937 random(11);
    std::bernoulli_distribution set(0.6);
    const int width = 37;
    const int height = 23;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width * height));
    for (auto& cell : mask) {
        cell = set(random) ? 7 : 0; // any nonzero value counts as set
    }
    // Pixels outside the mask count as unset, so a square reaching over the border keeps nothing.
    const auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && mask[static_cast<std::size_t>(y * width + x)] != 0;
    };
    std::vector<std::uint8_t> expected(mask.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool kept = false;
            // Tries the four squares that contain (x, y), by their top left corners. For pixel (0,
            // 0) only the square starting at itself lies inside the mask.
            for (int oy = -1; oy <= 0; ++oy) {
                for (int ox = -1; ox <= 0; ++ox) {
                    kept = kept || (at(x + ox, y + oy) && at(x + ox + 1, y + oy) && at(x + ox, y + oy + 1) &&
                                    at(x + ox + 1, y + oy + 1));
                }
            }
            expected[static_cast<std::size_t>(y * width + x)] = kept ? 1 : 0;
        }
    }
    // Must run after the expected mask is built, because at() reads this same mask and opening
    // overwrites it. Input cells of 7 must come out as 1.
    Morphology::OpenInPlace(mask, width, height);
    EXPECT_EQ(mask, expected);
}

TEST(Morphology, TinyMasksComeThroughUnharmed) {
    std::vector<std::uint8_t> one{1};
    Morphology::OpenInPlace(one, 1, 1);
    // No 2 x 2 square fits into a single pixel or a column one pixel wide, so the set pixels are
    // cleared.
    EXPECT_EQ(one, std::vector<std::uint8_t>{0});
    std::vector<std::uint8_t> none;
    Morphology::OpenInPlace(none, 0, 0);
    EXPECT_TRUE(none.empty());
    std::vector<std::uint8_t> column{1, 1, 1};
    Morphology::OpenInPlace(column, 1, 3);
    EXPECT_EQ(column, (std::vector<std::uint8_t>{0, 0, 0}));
}

} // namespace
} // namespace halvorn
