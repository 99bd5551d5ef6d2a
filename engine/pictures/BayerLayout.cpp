/*
 * Reads the positions of the red and blue photosites from header cards, then tests that reading
 * against the pixels. From cleans the pattern text, turns it into cell coordinates and applies the
 * row-order and offset cards as flips. Validate samples whole cells from the middle of a mosaic,
 * compares the medians of the two diagonals and returns either the same layout or one with its
 * rows flipped plus a note. Neither changes the layout it starts from, so the caller has to take
 * the one in the result.
 */
#include "pictures/BayerLayout.h"

#include "common/AsciiCase.h"
#include "common/GaussianSigmaPerMad.h"

#include "common/InvariantNumber.h"
#include "common/NanOrder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace halvorn {

namespace {

constexpr std::string_view Blanks = " \t\r\n\v\f";
// Fewer sampled cells per position than this leave the declared layout alone: too little to judge by.
constexpr std::size_t FewestCellsToJudge = 50;

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    // A text of nothing but blanks has to leave here, since substr would throw with npos as its
    // start.
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// Lower case fails, so the text goes through Clean first. The mix of letters is not checked:
// "GGGG" passes here and is turned down in From for having no red or blue.
bool IsPattern(std::string_view text) {
    return text.size() == 4 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c == 'R' || c == 'G' || c == 'B'; });
}

// An offset card's value rounded half to even is odd; a missing or unparsable card counts as 0.
bool OddOffset(const FitsHeader& header, std::string_view keyword) {
    const auto found = header.find(keyword);
    if (found == header.end()) {
        return false;
    }
    const auto value = ParseInvariantDouble(found->second);
    if (!value || !std::isfinite(*value)) {
        return false;
    }
    // fmod keeps the sign of its first argument, so -1 gives -1, which is still non-zero and
    // counts as odd.
    return std::fmod(std::nearbyint(*value), 2.0) != 0;
}

// The median as the element at count / 2 (the upper middle for an even count) and the robust sigma around it.
struct PositionLevel {
    double Median = 0;
    double Sigma = 0;
};

// Needs at least one value and uses the vector as scratch space. The first selection finds the
// median, the loop overwrites the samples with their distances from it, and the second selection
// finds the median distance, which is scaled to a sigma. Afterwards the samples are gone.
PositionLevel MeasurePosition(std::vector<float>& values) {
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end(), NanOrder{});
    const double median = values[middle];
    for (float& value : values) {
        value = static_cast<float>(std::abs(value - median));
    }
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end(), NanOrder{});
    return PositionLevel{.Median = median, .Sigma = GaussianSigmaPerMad * values[middle]};
}

// The larger value is the base, so 80 against 100 gives 0.2 in either order; the floor of 1e-6
// prevents a division by zero when both medians are zero or below.
double RelativeDifference(double a, double b) {
    return std::abs(a - b) / std::max(1e-6, std::max(a, b));
}

// A percentage with at most one decimal, as the note shows it: 2.0 is "2", 2.25 is "2.3".
std::string OneDecimal(double value) {
    const double tenths = std::round(value * 10);
    if (std::fmod(tenths, 10.0) == 0) {
        return fmt::format("{:.0f}", tenths / 10);
    }
    return fmt::format("{:.1f}", tenths / 10);
}

} // namespace

std::string BayerLayout::ToString() const {
    return fmt::format("BayerLayout {{ RedRow = {}, RedCol = {}, BlueRow = {}, BlueCol = {} }}", RedRow, RedCol,
                       BlueRow, BlueCol);
}

std::string BayerLayout::Validation::ToString() const {
    return fmt::format("Validation({} Note=\"{}\")", Layout.ToString(), Note);
}

std::string BayerLayout::Clean(std::string_view value) {
    std::string_view text = TrimBlanks(value);
    // The emptiness test comes first because front and back are undefined on an empty view. Blanks
    // are trimmed again inside the apostrophes, so "'rggb  '" ends as "RGGB", and a text of
    // apostrophes alone ends empty.
    if (!text.empty() && (text.front() == '\'' || text.back() == '\'')) {
        const auto first = text.find_first_not_of('\'');
        text = first == std::string_view::npos
                   ? std::string_view{}
                   : TrimBlanks(text.substr(first, text.find_last_not_of('\'') - first + 1));
    }
    return ToAsciiUpper(text);
}

std::optional<BayerLayout> BayerLayout::From(const FitsHeader& header) {
    std::string pattern;
    // The order is the priority: the second card is read when the first is absent or does not hold
    // a pattern.
    for (const std::string_view keyword : {"BAYERPAT", "COLORTYP"}) {
        const auto found = header.find(keyword);
        if (found == header.end()) {
            continue;
        }
        std::string cleaned = Clean(found->second);
        if (IsPattern(cleaned)) {
            pattern = std::move(cleaned);
            break;
        }
    }
    // A pattern left empty by the loop also ends here, as find then returns npos. For "GRBG" red
    // is at 1 and blue at 2, which become row 0, column 1 and row 1, column 0.
    const auto red = pattern.find('R');
    const auto blue = pattern.find('B');
    if (red == std::string::npos || blue == std::string::npos) {
        return std::nullopt;
    }

    // The pattern lists the cell row by row.
    BayerLayout layout{.RedRow = static_cast<int>(red / 2),
                       .RedCol = static_cast<int>(red % 2),
                       .BlueRow = static_cast<int>(blue / 2),
                       .BlueCol = static_cast<int>(blue % 2)};
    bool flipRows = false;
    bool flipColumns = false;
    if (const auto order = header.find("ROWORDER"); order != header.end()) {
        flipRows = ContainsIgnoringCase(order->second, "BOTTOM");
    }
    flipColumns = OddOffset(header, "XBAYROFF");
    // Toggles rather than sets, because a bottom-up order and an odd row offset cancel out: with
    // both present the rows stay as the pattern gives them.
    if (OddOffset(header, "YBAYROFF")) {
        flipRows = !flipRows;
    }
    // Red and blue have to turn together; moving one alone could put both on the same photosite.
    if (flipRows) {
        layout.RedRow = 1 - layout.RedRow;
        layout.BlueRow = 1 - layout.BlueRow;
    }
    if (flipColumns) {
        layout.RedCol = 1 - layout.RedCol;
        layout.BlueCol = 1 - layout.BlueCol;
    }
    return layout;
}

// Real greens see the same light through the same filter, so their medians should nearly agree.
// When the declared pair differs clearly while the other diagonal agrees far better, the rows are
// flipped; any doubt leaves the layout as it is.
BayerLayout::Validation BayerLayout::Validate(std::span<const float> mosaic, int width, int height) const {
    // A sparse grid of whole cells over the middle half of the mosaic: starts and step are even.
    const int step = std::max(2, 2 * (std::min(width, height) / 128));
    // For 1000 x 800 pixels the step is 12, rows run from 200 to below 600 and columns from 250 to
    // below 750, giving 34 x 42 = 1428 cells. An odd start or step would mix the four positions.
    const int firstRow = 2 * (height / 8);
    const int endRow = static_cast<int>(3LL * height / 4);
    const int firstColumn = 2 * (width / 8);
    const int endColumn = static_cast<int>(3LL * width / 4);

    std::array<std::vector<float>, 4> positions;
    for (int y = firstRow; y + 1 < endRow; y += step) {
        for (int x = firstColumn; x + 1 < endColumn; x += step) {
            const std::size_t top = static_cast<std::size_t>(y) * width + x;
            const std::size_t bottom = top + static_cast<std::size_t>(width);
            // The bottom right sample has the highest index of the cell, so this one test covers
            // all four reads when the span is shorter than width x height.
            if (bottom + 1 >= mosaic.size()) {
                continue;
            }
            positions[0].push_back(mosaic[top]);
            positions[1].push_back(mosaic[top + 1]);
            positions[2].push_back(mosaic[bottom]);
            positions[3].push_back(mosaic[bottom + 1]);
        }
    }
    // The four lists grow together, so the size of the first speaks for all. Returning here also
    // keeps MeasurePosition from getting an empty list.
    if (positions[0].size() < FewestCellsToJudge) {
        return Validation{.Layout = *this, .Note = {}};
    }

    std::array<PositionLevel, 4> levels;
    std::array<double, 4> sigmas{};
    for (int k = 0; k < 4; ++k) {
        levels[k] = MeasurePosition(positions[k]);
        sigmas[k] = levels[k].Sigma;
    }
    std::sort(sigmas.begin(), sigmas.end(), NanOrder{});
    // The third smallest of the four sigmas: a single position with a wild scatter sorts last and
    // cannot raise the thresholds below.
    const double noise = sigmas[2];

    // Red and blue on the main diagonal leave the greens at positions 1 and 2.
    const bool mainDiagonal = RedRow == RedCol && BlueRow == BlueCol;
    const int g1 = mainDiagonal ? 1 : 0;
    const int g2 = mainDiagonal ? 2 : 3;
    const int o1 = mainDiagonal ? 0 : 1;
    const int o2 = mainDiagonal ? 3 : 2;
    const double declared = RelativeDifference(levels[g1].Median, levels[g2].Median);
    const double other = RelativeDifference(levels[o1].Median, levels[o2].Median);

    double highest = levels[0].Median;
    double lowest = levels[0].Median;
    for (const auto& level : levels) {
        highest = std::max(highest, level.Median);
        lowest = std::min(lowest, level.Median);
    }
    // Medians 100, 80, 120, 101 with noise 4 and greens declared at 1 and 2: they differ by 40,
    // above 12, and the overall range of 40 is above 20, so the gap is more than scatter.
    const bool greensDiffer =
        std::abs(levels[g1].Median - levels[g2].Median) > 3 * noise && highest - lowest > 5 * noise;
    // With the same medians declared is 40 / 120 = 0.33 and other is 1 / 101 = 0.01; 0.4 x 0.33 =
    // 0.13 exceeds 0.01, so the rows are flipped and the note reads 33% and 1%.
    const bool otherDiagonalAgrees = declared > 0.05 && 0.4 * declared > other;
    if (!(greensDiffer && otherDiagonalAgrees)) {
        return Validation{.Layout = *this, .Note = {}};
    }
    return Validation{
        .Layout = BayerLayout{.RedRow = 1 - RedRow, .RedCol = RedCol, .BlueRow = 1 - BlueRow, .BlueCol = BlueCol},
        .Note = fmt::format("the pattern is stored the other way up from what the header says (green positions "
                            "differ by {:.0f}% as declared, {}% on the other diagonal): rows flipped",
                            std::round(100 * declared), OneDecimal(100 * other))};
}

} // namespace halvorn
