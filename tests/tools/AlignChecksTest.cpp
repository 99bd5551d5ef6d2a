// hvtool align from outside: a generated field turned and shifted, measured again star by star after the move,
// with its message and the fill where the moved picture does not reach; and the real nights of the shared data.
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "NightStacks.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// The sides are unequal, so code that swaps x and y or the two lengths cannot pass by luck.
constexpr int Width = 500;
constexpr int Height = 400;
constexpr double TurnDeg = 2.0;
// The shift is not a whole number of pixels in either direction, so lining up needs real
// resampling and not just a copy of rows.
constexpr double ShiftX = 5.3;
constexpr double ShiftY = -3.7;
// In pixels. A sigma of 1.4 gives stars about 3.3 pixels wide at half height.
constexpr double Sigma = 1.4;
// The noise of a single pixel in each written picture. Centroid and the fill check derive their
// thresholds from it, so a change here moves those too.
constexpr float Noise = 0.002f;

struct Point {
    double X, Y;
};

// Where a star of the reference lies in the moved picture: turned about the centre, then shifted.
Point Moved(Point p) {
    // The centre (249.5, 199.5) goes to (254.8, 195.8), by the shift alone. The corner (0, 0) goes
    // to about (12.4, -12.3), outside the picture, which is why some of the aligned result has
    // nothing to draw from.
    const double turn = TurnDeg * std::numbers::pi / 180;
    const double cx = (Width - 1) / 2.0;
    const double cy = (Height - 1) / 2.0;
    return {cx + std::cos(turn) * (p.X - cx) - std::sin(turn) * (p.Y - cy) + ShiftX,
            cy + std::sin(turn) * (p.X - cx) + std::cos(turn) * (p.Y - cy) + ShiftY};
}

// Stars and Fluxes run in parallel: entry s of one belongs to entry s of the other, so both must
// grow together.
struct Field {
    std::vector<Point> Stars;
    std::vector<double> Fluxes;
};

Field MakeField() {
    // The seed is fixed, so the field is the same on every run and its counts can be checked
    // against fixed limits.
    std::mt19937 random(77);
    std::uniform_real_distribution<double> x(8, Width - 8);
    std::uniform_real_distribution<double> y(8, Height - 8);
    // The exponent is drawn evenly, so the fluxes run from about 0.5 to 10 with as many faint
    // stars as bright ones per factor of brightness.
    std::uniform_real_distribution<double> logFlux(-0.3, 1.0);
    Field field;
    // Places are drawn until 160 fit. Each star bars a circle of 14 pixels, about 616 square
    // pixels, so even the last one leaves more than 40 percent of the 484 by 384 area free and the
    // loop comes to an end.
    while (field.Stars.size() < 160) {
        const Point p{x(random), y(random)};
        // Fourteen pixels are ten sigmas, so hardly any light of a neighbour gets into the 9 by 9
        // window in which Centroid weighs a star.
        const bool crowded = std::any_of(field.Stars.begin(), field.Stars.end(),
                                         [&](const Point& q) { return std::hypot(p.X - q.X, p.Y - q.Y) < 14; });
        if (!crowded) {
            field.Stars.push_back(p);
            field.Fluxes.push_back(std::pow(10.0, logFlux(random)));
        }
    }
    return field;
}

// Three planes of the stars at the given places on a sky, drawn exactly (no resampling).
std::string WritePicture(const fs::path& path, const Field& field, bool moved, float sky, unsigned seed) {
    // The caller gives each picture its own seed. With a shared one both would carry the same
    // noise pattern, which no two exposures do.
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0, Noise);
    std::vector<std::vector<float>> planes(3, std::vector<float>(static_cast<std::size_t>(Width) * Height));
    for (std::size_t p = 0; p < 3; ++p) {
        for (float& value : planes[p]) {
            // With a sky of 0 about half of these pixels are negative, as in a picture whose
            // background has been subtracted.
            value = sky + noise(random);
        }
    }
    for (std::size_t s = 0; s < field.Stars.size(); ++s) {
        const Point at = moved ? Moved(field.Stars[s]) : field.Stars[s];
        // Dividing by the area under the Gaussian makes Fluxes the total light of a star. The
        // faintest, 0.5, peaks near 0.04, about twenty times the noise, and the brightest, 10,
        // near 0.81.
        const double peak = field.Fluxes[s] / (2 * std::numbers::pi * Sigma * Sigma);
        // The cast cuts off the fraction, so the box reaches at least 6 pixels past the centre on
        // the short side. The profile has fallen to about a ten-thousandth of its peak there.
        for (int y = static_cast<int>(at.Y) - 7; y <= static_cast<int>(at.Y) + 7; ++y) {
            for (int x = static_cast<int>(at.X) - 7; x <= static_cast<int>(at.X) + 7; ++x) {
                // A moved star can lie across the edge or wholly outside. Without this test its
                // pixels would be written into a neighbouring row or past the end of the plane.
                if (x < 0 || y < 0 || x >= Width || y >= Height) {
                    continue;
                }
                const double r2 = (x - at.X) * (x - at.X) + (y - at.Y) * (y - at.Y);
                for (std::size_t p = 0; p < 3; ++p) {
                    // The planes get 0.8, 1.0 and 1.2 of the light, so they differ in brightness
                    // but not in star places. The middle one, which Centroid reads, carries the
                    // flux unchanged.
                    planes[p][static_cast<std::size_t>(y) * Width + x] +=
                        static_cast<float>((0.8 + 0.2 * p) * peak * std::exp(-r2 / (2 * Sigma * Sigma)));
                }
            }
        }
    }
    // The spans only point into the planes, so these must stay alive and keep their size until the
    // write is done.
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    FitsWriter::WritePlanes(path, spans, Width, Height);
    return path.string();
}

// The light-weighted centre of a star near `at` in the middle plane, above the sky and its noise.
Point Centroid(const FitsImage& picture, Point at, float sky) {
    double sum = 0, sx = 0, sy = 0;
    // The window of 9 by 9 pixels is read without a bounds check, so the place must lie well
    // inside the picture. The caller ensures it by leaving out stars within 12 pixels of the edge.
    const int x0 = static_cast<int>(std::lround(at.X));
    const int y0 = static_cast<int>(std::lround(at.Y));
    for (int y = y0 - 4; y <= y0 + 4; ++y) {
        for (int x = x0 - 4; x <= x0 + 4; ++x) {
            // Three times the noise, 0.006, is taken off besides the sky and the rest is cut at 0.
            // Otherwise the many empty pixels of the window would pull the centre towards its
            // middle.
            const double w = std::max(0.0, picture.Planes[1][static_cast<std::size_t>(y) * picture.Width + x] -
                                               sky - 3.0 * Noise);
            sum += w;
            sx += w * x;
            sy += w * y;
        }
    }
    // Weights of 0.3 at x = 10 and 0.1 at x = 11 give 10.25. With no pixel above the threshold the
    // sum is 0, and the given place is returned instead of a division by zero.
    return sum > 0 ? Point{sx / sum, sy / sum} : at;
}

// A number as "0.#" or "0.##" would write it: at most that many decimals, no trailing zeros.
std::string Shortest(double value, int decimals) {
    std::string text = fmt::format("{:.{}f}", value, decimals);
    // Zeros are dropped only while the point is still there: "2.00" becomes "2", and "10.0"
    // becomes "10" rather than "1".
    while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) {
        text.pop_back();
    }
    // A small negative number such as -0.04 with one decimal shrinks from "-0.0" to "-0", which
    // must read "0".
    return text == "-0" ? "0" : text;
}

bool Inside(Point p, double margin) {
    // A positive margin shrinks the accepted area and a negative one widens it: with -6, x may run
    // from -6 up to but not including 505.
    return p.X >= margin && p.Y >= margin && p.X < Width - 1 - margin && p.Y < Height - 1 - margin;
}

TEST(AlignChecks, TurnedFieldLinesUpWithinATenthOfAPixelAndFillsWhatItCannotReach) {
    const Field field = MakeField();
    struct Case {
        const char* Name;
        float Sky;
    };
    // The same field is tried on both skies because the expected fill differs: the sky level in
    // the first case, exactly 0 in the second.
    for (const Case& c : {Case{"sky pedestal", 0.1f}, Case{"sky taken out", 0.0f}}) {
        const TempDir folder;
        const std::string reference = WritePicture(folder / "reference.fits", field, false, c.Sky, 1);
        const std::string moved = WritePicture(folder / "moved.fits", field, true, c.Sky, 2);
        const std::string out = (folder / "aligned.fits").string();
        // The picture to be moved comes first, then the reference that sets the grid, then the
        // file to write.
        const ProcessResult result = RunProcess(HVTOOL_PATH, {"align", moved, reference, out});
        ASSERT_EQ(result.ExitCode, 0) << c.Name << ": " << result.Errors;
        const Json json = Json::parse(result.Output);
        EXPECT_EQ(json["Moved"], true) << c.Name;
        // Only the size of the turn is compared, so the test does not depend on which direction
        // the tool counts as positive.
        EXPECT_NEAR(std::abs(json["RotationDeg"].get<double>()), TurnDeg, 0.02) << c.Name;
        EXPECT_NEAR(json["Scale"].get<double>(), 1, 1e-3) << c.Name;
        // The message gives the length of the shift, not its parts: 5.3 and -3.7 would read as 6.5
        // px. The turn keeps its sign there.
        const double shift = std::hypot(json["ShiftX"].get<double>(), json["ShiftY"].get<double>());
        EXPECT_EQ(json["Message"], fmt::format("Lined up on {} stars (moved {} px, turned {}°).",
                                               json["Inliers"].get<int>(), Shortest(shift, 1),
                                               Shortest(json["RotationDeg"].get<double>(), 2)))
            << c.Name;

        const FitsImage aligned = FitsReader::Read(out);
        const FitsImage wanted = FitsReader::Read(reference);
        ASSERT_EQ(aligned.Planes.size(), 3u);
        double squares = 0;
        int measured = 0;
        for (const Point& star : field.Stars) {
            // A star counts only if it lies well inside both pictures: in the reference so that
            // the window fits, and in the moved picture so that its light was recorded whole.
            if (!Inside(star, 12) || !Inside(Moved(star), 12)) {
                continue;
            }
            // Both places are measured in the same way, so an error that Centroid makes in both
            // pictures cancels out and the rest is the misfit of the alignment.
            const Point got = Centroid(aligned, star, c.Sky);
            const Point want = Centroid(wanted, star, c.Sky);
            squares += (got.X - want.X) * (got.X - want.X) + (got.Y - want.Y) * (got.Y - want.Y);
            ++measured;
        }
        // This keeps the root mean square below from resting on a few stars, or on a division by
        // zero.
        ASSERT_GT(measured, 100) << c.Name;
        EXPECT_LT(std::sqrt(squares / measured), 0.1) << c.Name;

        // Where the moved picture does not reach, the sky level, or 0 for a picture whose sky was taken out.
        int unreached = 0;
        // It starts at 0 and can only fall, so it still being 0 at the end means that no pixel of
        // any plane was negative.
        float lowest = 0;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                for (std::size_t p = 0; p < 3; ++p) {
                    lowest = std::min(lowest, aligned.Planes[p][static_cast<std::size_t>(y) * Width + x]);
                }
                // The aligned picture lies on the reference's grid, so its pixel (x, y) takes its
                // light from Moved(x, y) in the moved picture.
                const Point source = Moved({static_cast<double>(x), static_cast<double>(y)});
                // The band up to 6 pixels beyond the edge is left out, since resampling can still
                // mix picture and fill there.
                if (Inside(source, -6)) {
                    continue;
                }
                ++unreached;
                const float value = aligned.Planes[1][static_cast<std::size_t>(y) * Width + x];
                if (c.Sky == 0) {
                    // A failed ASSERT ends the test at the first wrong pixel, where EXPECT could
                    // report thousands.
                    ASSERT_EQ(value, 0.0f) << c.Name << " at " << x << ", " << y;
                } else {
                    ASSERT_NEAR(value, c.Sky, 3 * Noise) << c.Name << " at " << x << ", " << y;
                }
            }
        }
        // Had no pixel been out of reach, the fill checks above would have passed without testing
        // anything.
        EXPECT_GT(unreached, 1000) << c.Name;
        if (c.Sky == 0) {
            EXPECT_EQ(lowest, 0.0f) << "a picture without sky gets no negative pixels";
        }
    }
}

// How many of the picture's bright stars lie within a pixel of one of the reference's.
int StarsOnTheReference(const std::string& picture, const std::string& reference) {
    const std::vector<StarPlace> wanted = BrightStars(HVTOOL_PATH, reference, 60);
    int close = 0;
    for (const StarPlace& star : BrightStars(HVTOOL_PATH, picture, 60)) {
        // Each star of the picture adds one at most, however many reference stars lie near it.
        close += std::any_of(wanted.begin(), wanted.end(),
                             [&](const StarPlace& w) { return std::hypot(star.X - w.X, star.Y - w.Y) < 1.0; });
    }
    return close;
}

std::string StackNight(const fs::path& out, const std::string& folder, const std::string& night) {
    // The full name is needed: inside this namespace the plain name finds only this function,
    // which hides the shared helper with its extra tool path.
    return halvorn::testing::StackNight(HVTOOL_PATH, out, folder, night);
}

// Two nights of NGC 7023 a year apart, the field turned differently each time: the second night's stack is drawn
// onto the first's, and its bright stars then sit on the first night's.
TEST(AlignChecksRealFrames, SecondNgc7023NightLinesUpOnTheFirst) {
    const std::string frames = SharedDataFolder("osc-ngc7023");
    if (frames.empty()) {
        GTEST_SKIP() << "the shared NGC 7023 frames are absent";
    }
    const TempDir folder;
    const std::string first = StackNight(folder / "first.fits", frames, "_20240730-");
    const std::string second = StackNight(folder / "second.fits", frames, "_20250630-");
    const std::string out = (folder / "aligned.fits").string();
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"align", second, first, out});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    EXPECT_EQ(json["Moved"], true);
    EXPECT_GE(json["Inliers"].get<int>(), 12);
    EXPECT_NEAR(json["Scale"].get<double>(), 1, 0.01);
    // Before lining up hardly any stars coincide. Without this check two nights that already
    // matched would pass the next one with nothing done.
    EXPECT_LT(StarsOnTheReference(second, first), 3);
    EXPECT_GE(StarsOnTheReference(out, first), 20);
}

// The M 94 night's stack (the suite's) turned by 69 degrees about its centre (drawn here, bilinearly) is turned back.
TEST(AlignChecksRealFrames, M94StackTurnedBy69DegreesIsTurnedBack) {
    const std::string stack = halvorn::testing::M94NightStack(HVTOOL_PATH).string();
    if (stack.empty()) {
        GTEST_SKIP() << "the shared M 94 frames are absent";
    }
    const TempDir folder;
    const FitsImage picture = FitsReader::Read(stack);
    const int width = picture.Width;
    const int height = picture.Height;
    const double turn = 69.0 * std::numbers::pi / 180;
    const double cx = (width - 1) / 2.0;
    const double cy = (height - 1) / 2.0;
    // Everything starts at 0, so the corners that the turned picture does not cover stay black.
    std::vector<std::vector<float>> turned(picture.Planes.size(),
                                           std::vector<float>(static_cast<std::size_t>(width) * height, 0.0f));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The turn is applied backwards, from each pixel of the result to its place in the
            // stack, so no pixel is left as a hole. A pixel 100 to the right of the centre reads
            // from about 35.8 to the right and 93.4 rows lower in number.
            const double sx = cx + std::cos(turn) * (x - cx) + std::sin(turn) * (y - cy);
            const double sy = cy - std::sin(turn) * (x - cx) + std::cos(turn) * (y - cy);
            // Rounding down matters left of the edge: -0.5 becomes -1 and is rejected, where a
            // plain cast would give 0 and let it through.
            const int ix = static_cast<int>(std::floor(sx));
            const int iy = static_cast<int>(std::floor(sy));
            // The mean below also reads the next column and row, so both must exist.
            if (ix < 0 || iy < 0 || ix + 1 >= width || iy + 1 >= height) {
                continue;
            }
            const double fx = sx - ix;
            const double fy = sy - iy;
            for (std::size_t p = 0; p < picture.Planes.size(); ++p) {
                const auto at = [&](int u, int v) { return picture.Planes[p][static_cast<std::size_t>(v) * width + u]; };
                // The four neighbours are weighted by nearness. With fx = 0.25 and fy = 0.5 the
                // left two get 0.375 each and the right two 0.125 each, 1 in all.
                turned[p][static_cast<std::size_t>(y) * width + x] = static_cast<float>(
                    (1 - fy) * ((1 - fx) * at(ix, iy) + fx * at(ix + 1, iy)) +
                    fy * ((1 - fx) * at(ix, iy + 1) + fx * at(ix + 1, iy + 1)));
            }
        }
    }
    const std::string turnedPath = (folder / "turned.fits").string();
    const std::vector<std::span<const float>> spans(turned.begin(), turned.end());
    FitsWriter::WritePlanes(turnedPath, spans, width, height);
    const std::string out = (folder / "aligned.fits").string();
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"align", turnedPath, stack, out});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    // The turn was made here and is known exactly, so the tolerance can be far tighter than for
    // two real sessions.
    EXPECT_NEAR(std::abs(json["RotationDeg"].get<double>()), 69, 0.1) << json.dump();
    EXPECT_NEAR(json["Scale"].get<double>(), 1, 2e-3);
    EXPECT_GE(StarsOnTheReference(out, stack), 10);
}

// Another M 94 session of the same camera, its field turned by about 69 degrees, when the shared data holds one
// (a folder other than osc-m94 whose name speaks of M 94): its stack lines up on the osc-m94 stack.
TEST(AlignChecksRealFrames, TurnedM94SessionLinesUpOnTheSharedNight) {
    const std::string frames = SharedDataFolder("osc-m94");
    const fs::path root = fs::path(SharedDataFolder(".")).lexically_normal();
    std::string turnedFrames;
    // The root is listed only when the shared night was found, as the iterator throws on a folder
    // that does not exist.
    if (!frames.empty()) {
        for (const auto& entry : fs::directory_iterator(root)) {
            std::string name = entry.path().filename().string();
            // Lower case lets "M94" and "M 94" match too. The character goes in as unsigned
            // because tolower is undefined for negative values, which bytes of accented names can
            // be.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            if (entry.is_directory() && name != "osc-m94" &&
                (name.find("m94") != std::string::npos || name.find("m 94") != std::string::npos)) {
                turnedFrames = entry.path().string();
            }
        }
    }
    if (turnedFrames.empty()) {
        GTEST_SKIP() << "no second M 94 session in the shared data";
    }
    const TempDir folder;
    const std::string reference = halvorn::testing::M94NightStack(HVTOOL_PATH).string();
    const std::string turned = StackNight(folder / "turned.fits", turnedFrames, "");
    const std::string out = (folder / "aligned.fits").string();
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"align", turned, reference, out});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json json = Json::parse(result.Output);
    EXPECT_EQ(json["Moved"], true);
    // The turn between the sessions is known only roughly, hence the 5 degrees. The star count
    // below is the sharper check.
    EXPECT_NEAR(std::abs(json["RotationDeg"].get<double>()), 69, 5) << json.dump();
    EXPECT_GE(StarsOnTheReference(out, reference), 10);
}

} // namespace
} // namespace halvorn
