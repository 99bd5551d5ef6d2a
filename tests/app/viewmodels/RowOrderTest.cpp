/*
 * Builds small sets of frame rows in memory, sorts pointers to them with RowOrder and compares the
 * resulting paths with a list worked out by hand. Rows go in through Add, which keeps them in the
 * fixture, and Sorted works on a copy of the pointers, so one set can be sorted by several keys
 * and directions. ExpectStrictWeakOrder puts the comparison itself to all pairs and triples of
 * rows, because a list that comes out right does not prove that the comparison is valid for
 * std::sort.
 */
#include "viewmodels/common/RowOrder.h"

#include "viewmodels/common/FrameRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A measured light frame with a good verdict, so that a test sets only the fields its key reads.
FrameResult Light(const std::string& path) {
    FrameResult result;
    result.Path = path;
    result.ImageType = "Light Frame";
    result.Measured = true;
    result.Verdict = "good";
    return result;
}

class RowOrderTest : public ::testing::Test {
protected:
    // m_rows holds each row by unique_ptr, so the returned pointer survives growth of the vector
    // and ends only when the rows are cleared.
    FrameRow* Add(FrameResult result) {
        m_rows.push_back(std::make_unique<FrameRow>(std::make_shared<FrameResult>(std::move(result)), m_look));
        return m_rows.back().get();
    }

    std::vector<std::string> Sorted(SortKey key, bool descending, bool viewer = false) const {
        std::vector<FrameRow*> rows;
        for (const auto& row : m_rows) {
            rows.push_back(row.get());
        }
        // std::sort promises no order among equivalent elements, so the expected lists hold only
        // because the order settles ties itself.
        std::sort(rows.begin(), rows.end(), RowOrder(key, descending, viewer, m_look.Filters()));
        std::vector<std::string> paths;
        for (const FrameRow* row : rows) {
            paths.push_back(row->Result().Path);
        }
        return paths;
    }

    // Irreflexive, asymmetric, transitive, with transitive equivalence: what std::sort needs of its comparison.
    void ExpectStrictWeakOrder(const RowOrder& order) const {
        const auto less = [&](std::size_t a, std::size_t b) { return order(m_rows[a].get(), m_rows[b].get()); };
        // Two rows are equivalent when neither comes before the other; this is what std::sort
        // treats as equal.
        const auto same = [&](std::size_t a, std::size_t b) { return !less(a, b) && !less(b, a); };
        const std::size_t n = m_rows.size();
        for (std::size_t a = 0; a < n; ++a) {
            EXPECT_FALSE(less(a, a));
            for (std::size_t b = 0; b < n; ++b) {
                EXPECT_FALSE(less(a, b) && less(b, a));
                for (std::size_t c = 0; c < n; ++c) {
                    EXPECT_FALSE(less(a, b) && less(b, c) && !less(a, c)) << a << b << c;
                    // Plain < on doubles fails here: NaN would be equivalent to both 1 and 2, yet
                    // 1 is less than 2.
                    EXPECT_FALSE(same(a, b) && same(b, c) && !same(a, c)) << a << b << c;
                }
            }
        }
    }

    // The look is built from m_night, so m_night must be declared first. The rows come last and
    // are therefore destroyed before the look they were given.
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    std::vector<std::unique_ptr<FrameRow>> m_rows;
};

// Keys over a number that a frame may lack or hold as NaN: NaN first, missing last, equal values by path.
struct NumberKey {
    SortKey Key;
    // Gives a frame the value, or makes it lack one for nullopt. Ellipticity and angle are made
    // missing by clearing Measured, altitude and glow by an empty optional.
    std::function<void(FrameResult&, std::optional<double>)> Set;
};

const NumberKey NumberKeys[] = {
    {SortKey::Ellipticity,
     [](FrameResult& r, std::optional<double> v) { v ? void(r.CoherentEllip = *v) : void(r.Measured = false); }},
    {SortKey::Angle,
     [](FrameResult& r, std::optional<double> v) { v ? void(r.TrailAngle = *v) : void(r.Measured = false); }},
    {SortKey::Altitude, [](FrameResult& r, std::optional<double> v) { r.Altitude = v; }},
    {SortKey::Glow, [](FrameResult& r, std::optional<double> v) { r.TransparencyLoss = v; }},
};

TEST_F(RowOrderTest, NumbersSortNaNFirstMissingLastAndDescendingIsTheExactReverse) {
    for (const auto& [key, set] : NumberKeys) {
        // The fixture lives for the whole test, so the rows of the previous key must go first.
        m_rows.clear();
        const std::pair<const char*, std::optional<double>> values[] = {
            {"/a", 0.2}, {"/b", std::nullopt}, {"/c", NaN}, {"/d", 0.1}, {"/e", 0.1}};
        for (const auto& [path, value] : values) {
            FrameResult result = Light(path);
            set(result, value);
            Add(result);
        }
        // NaN of /c leads, the two 0.1 follow by path as /d and /e, then 0.2 of /a, and /b without
        // a value ends the list.
        const std::vector<std::string> ascending{"/c", "/d", "/e", "/a", "/b"};
        EXPECT_EQ(Sorted(key, false), ascending) << RowOrder::NameOf(key).toStdString();
        // Descending turns round the ties and the missing values too: /b comes first and /e stands
        // before /d.
        EXPECT_EQ(Sorted(key, true), std::vector<std::string>(ascending.rbegin(), ascending.rend()))
            << RowOrder::NameOf(key).toStdString();
        ExpectStrictWeakOrder(RowOrder(key, false, false, m_look.Filters()));
    }
}

TEST_F(RowOrderTest, VerdictsSortGoodRejectedOtherThenFailed) {
    for (const auto& [path, verdict, failed] :
         {std::tuple{"/a", "bad", false}, std::tuple{"/b", "good", true}, std::tuple{"/c", "", false},
          std::tuple{"/d", "good", false}, std::tuple{"/e", "bad", false}}) {
        FrameResult result = Light(path);
        result.Verdict = verdict;
        if (failed) {
            result.Error = "unreadable";
        }
        Add(result);
    }
    // /b goes last although its verdict is "good", because it carries an error. The two "bad"
    // frames tie and go by path, and the empty verdict of /c counts as other.
    EXPECT_EQ(Sorted(SortKey::Quality, false), (std::vector<std::string>{"/d", "/a", "/e", "/c", "/b"}));
    EXPECT_EQ(Sorted(SortKey::Quality, true), (std::vector<std::string>{"/b", "/c", "/e", "/a", "/d"}));
}

// Arcseconds are the pixel scale times the FWHM in pixels: /b has 0.5 × 6.0 = 3.00 and ties with
// /a at 1.0 × 3.0, so the smaller pixel value puts /a first. Frames without a scale follow the
// ones with arcseconds.
TEST_F(RowOrderTest, FwhmSortsByArcsecondsThenPixelsWithANoughtPixelFwhmLastOnlyInViewerMode) {
    const auto frame = [&](const char* path, std::optional<double> scale, double pixels) {
        FrameResult result = Light(path);
        result.PixelScale = scale;
        result.MedianFwhm = pixels;
        Add(result);
    };
    frame("/a", 1.0, 3.0);          // 3.00″
    frame("/b", 0.5, 6.0);          // 3.00″, more pixels
    frame("/c", std::nullopt, 2.0); // no arcseconds
    frame("/d", std::nullopt, 0.0); // nothing measured
    frame("/e", 1.0, 2.0);          // 2.00″
    // Outside viewer mode the 0.0 of /d is an ordinary number and comes before the 2.0 of /c; in
    // viewer mode it counts as missing and the two change places.
    EXPECT_EQ(Sorted(SortKey::Fwhm, false), (std::vector<std::string>{"/e", "/a", "/b", "/d", "/c"}));
    EXPECT_EQ(Sorted(SortKey::Fwhm, false, true), (std::vector<std::string>{"/e", "/a", "/b", "/c", "/d"}));
}

TEST_F(RowOrderTest, TimesExposuresAndStarsPutFramesWithoutThemLast) {
    const auto frame = [&](const char* path, std::optional<std::string> date, std::optional<std::string> exposure,
                           bool measured) {
        FrameResult result = Light(path);
        result.DateObs = std::move(date);
        result.ExpTime = std::move(exposure);
        result.Measured = measured;
        // Star counts follow from the letter of the path: 0 for /a, 10 for /b, 20 for /c and 30
        // for /d.
        result.NStars = 10 * (path[1] - 'a');
        Add(result);
    };
    frame("/a", "2024-03-10T01:30:00", "300", true);
    frame("/b", std::nullopt, " 60 ", true);
    frame("/c", "2024-03-09T23:00:00", "1e2", false);
    frame("/d", "not a date", "300s", true);
    // "not a date" is treated like no date at all, so /b and /d tie at the end and go by path.
    EXPECT_EQ(Sorted(SortKey::Time, false), (std::vector<std::string>{"/c", "/a", "/b", "/d"}));
    // " 60 " reads despite its spaces and "1e2" reads as 100, which gives 60, 100, 300. "300s"
    // does not read as a number and goes last.
    EXPECT_EQ(Sorted(SortKey::Exposure, false), (std::vector<std::string>{"/b", "/c", "/a", "/d"}));
    // /c has 20 stars but is not measured, so its count is passed over and it goes last. /a with 0
    // stars is measured and comes first.
    EXPECT_EQ(Sorted(SortKey::Stars, false), (std::vector<std::string>{"/a", "/b", "/d", "/c"}));
}

TEST_F(RowOrderTest, FiltersSortByTheirRankThenNameThenTime) {
    for (const auto& [path, filter, date] :
         {std::tuple{"/a", "OIII", "2024-03-10T01:00:00"}, std::tuple{"/b", "ha", "2024-03-10T02:00:00"},
          std::tuple{"/c", "Ha", "2024-03-10T00:00:00"}, std::tuple{"/d", "L", "2024-03-10T03:00:00"},
          std::tuple{"/e", "", "2024-03-10T03:00:00"}}) {
        FrameResult result = Light(path);
        result.Filter = filter;
        result.DateObs = date;
        Add(result);
    }
    // L comes first, then both spellings of Ha, then OIII, and the frame with an empty filter
    // last. Within Ha, /c at 00:00 stands before /b at 02:00.
    EXPECT_EQ(Sorted(SortKey::FilterTime, false), (std::vector<std::string>{"/d", "/c", "/b", "/a", "/e"}));
}

TEST_F(RowOrderTest, EveryKeyIsAStrictWeakOrderOverMixedRows) {
    const std::optional<double> numbers[] = {NaN, std::nullopt, 1.0, 1.0, 2.0, -0.0};
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        // Six rows share four paths: rows 4 and 5 repeat /r0 and /r1, so a path does not always
        // tell two rows apart.
        FrameResult result = Light("/r" + std::to_string(i % 4));
        result.Verdict = i % 3 == 0 ? "bad" : "good";
        result.CoherentEllip = numbers[i].value_or(0);
        // A missing number becomes NaN here but 0 in CoherentEllip, so rows with Measured cleared
        // still hold different leftovers in their plain fields.
        result.TrailAngle = numbers[i].value_or(NaN);
        result.Measured = numbers[i].has_value();
        result.Altitude = numbers[i];
        result.TransparencyLoss = numbers[i];
        result.PixelScale = numbers[i];
        result.MedianFwhm = numbers[i].value_or(0) + 1;
        result.ExpTime = i % 2 == 0 ? std::optional<std::string>("300") : std::nullopt;
        result.Filter = i % 2 == 0 ? "Ha" : "ha";
        result.DateObs = i % 3 == 0 ? std::nullopt : std::optional<std::string>("2024-03-10T01:30:00");
        Add(result);
    }
    // Walks the key numbers from 0 up to Exposure, so a key numbered above Exposure is not visited
    // by this loop.
    for (int key = 0; key <= static_cast<int>(SortKey::Exposure); ++key) {
        for (const bool descending : {false, true}) {
            for (const bool viewer : {false, true}) {
                // The checks in the helper print row indexes at most, so the trace adds the name
                // of the key that failed.
                SCOPED_TRACE(RowOrder::NameOf(static_cast<SortKey>(key)).toStdString());
                ExpectStrictWeakOrder(RowOrder(static_cast<SortKey>(key), descending, viewer, m_look.Filters()));
            }
        }
    }
}

TEST_F(RowOrderTest, KeysReadTheirNamesIgnoringCase) {
    EXPECT_EQ(RowOrder::Parse("fwhm"), SortKey::Fwhm);
    EXPECT_EQ(RowOrder::Parse("TargetFilterTime"), SortKey::TargetFilterTime);
    // An unknown name gives nullopt. The order by verdict is reached through SortKey::Quality, not
    // through this word.
    EXPECT_EQ(RowOrder::Parse("Verdict"), std::nullopt);
    EXPECT_EQ(RowOrder::NameOf(SortKey::Exposure), "Exposure");
}

} // namespace
} // namespace halvorn::app
