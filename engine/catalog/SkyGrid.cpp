/*
 * Picks a grid spacing and turns lines of constant declination and right ascension into labelled
 * pixel polylines over a solved picture. Build projects the picture border to the sky to find the
 * range covered, then walks the multiples of the step inside it. Each line is sampled, projected
 * back to pixels and cut wherever it leaves the picture. Right ascension is measured from the
 * solution's centre, so a field across 0h is still one continuous range. No state is kept between
 * calls.
 */
#include "catalog/SkyGrid.h"

#include "sky/PlateSolution.h"
#include "sky/Wcs.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace halvorn {

namespace {

constexpr double RadiansPerDegree = std::numbers::pi / 180;
// Degrees, from one arcminute up. They must stay in ascending order, since StepFor takes the first
// that fits.
constexpr std::array<double, 12> Steps{1.0 / 60, 2.0 / 60, 5.0 / 60, 10.0 / 60, 0.25, 0.5, 1, 2, 5, 10, 15, 30};
constexpr double LinesPerDiagonal = 8;
constexpr size_t MaxLines = 64;
constexpr int BorderSamples = 24;
constexpr int LineSamples = 80;
// Samples this close to a pole are left out: lines of right ascension meet there.
constexpr double PoleLimitDeg = 89.9;
// Samples may lie a little outside the picture (x from -2 to width + 1, y likewise), so that lines reach its edges.
constexpr double MarginBeforePx = 2;
constexpr double MarginAfterPx = 1;

struct SkyBox {
    double MinDec = std::numeric_limits<double>::infinity();
    double MaxDec = -std::numeric_limits<double>::infinity();
    double MinRa = std::numeric_limits<double>::infinity(); // relative to the solution's centre, degrees
    double MaxRa = -std::numeric_limits<double>::infinity();
};

// The declination range and the right-ascension range about the centre covered by the picture border.
SkyBox BorderBox(const Wcs& wcs, const PlateSolution& solution) {
    const double w = solution.SensorWidth - 1;
    const double h = solution.SensorHeight - 1;
    SkyBox box;
    for (int i = 0; i <= BorderSamples; ++i) {
        const double t = static_cast<double>(i) / BorderSamples;
        for (const auto& [x, y] : {std::pair{t * w, 0.0}, {t * w, h}, {0.0, t * h}, {w, t * h}}) {
            const SkyPoint sky = wcs.PixelToSky(x, y);
            const double dec = sky.Dec / RadiansPerDegree;
            // Brings the difference into -180 to 180 whatever the sign of the input: 359 against a
            // centre of 1 gives 898, then 178, then -2.
            const double ra =
                std::fmod(std::fmod(sky.Ra / RadiansPerDegree - solution.RaDeg + 540, 360.0) + 360, 360.0) - 180;
            box.MinDec = std::min(box.MinDec, dec);
            box.MaxDec = std::max(box.MaxDec, dec);
            box.MinRa = std::min(box.MinRa, ra);
            box.MaxRa = std::max(box.MaxRa, ra);
        }
    }
    return box;
}

// Samples one line of constant right ascension (isRa) or declination and adds its runs inside the picture.
void AddRuns(std::vector<GridLine>& lines, const Wcs& wcs, int width, int height, bool isRa, double value, double from,
             double to, const std::string& label) {
    std::vector<PixelPoint> run;
    const auto flush = [&] {
        // A single sample makes no line, so it is dropped. The label goes to the end of the run
        // further left in the picture.
        if (run.size() >= 2) {
            const PixelPoint& labelAt = run.back().X < run.front().X ? run.back() : run.front();
            lines.push_back(
                {.Points = run, .Label = label, .IsRightAscension = isRa, .LabelX = labelAt.X, .LabelY = labelAt.Y});
        }
        run.clear();
    };
    for (int i = 0; i <= LineSamples; ++i) {
        const double sampled = from + (to - from) * i / LineSamples;
        const double raDeg = isRa ? value : sampled;
        const double decDeg = isRa ? sampled : value;
        const auto pixel = std::abs(decDeg) <= PoleLimitDeg
                               ? wcs.SkyToPixel(raDeg * RadiansPerDegree, decDeg * RadiansPerDegree)
                               : std::nullopt;
        if (pixel && pixel->X >= -MarginBeforePx && pixel->X <= width + MarginAfterPx && pixel->Y >= -MarginBeforePx &&
            pixel->Y <= height + MarginAfterPx) {
            run.push_back(*pixel);
        } else {
            flush();
        }
    }
    // A line still inside the picture at its last sample has its final run stored only here.
    flush();
}

// Minutes of a fraction of a unit, rounded halves to even, carried into the unit at 60.
std::pair<double, double> WholeAndMinutes(double value) {
    double whole = std::floor(value);
    double minutes = std::nearbyint((value - whole) * 60);
    // 12.995 has 59.7 minutes, which round to 60; the carry gives 13 and 0 instead of a label with
    // 60 minutes.
    if (minutes == 60) {
        whole += 1;
        minutes = 0;
    }
    return {whole, minutes};
}

} // namespace

double SkyGrid::StepFor(double diagonalDeg) {
    for (const double step : Steps) {
        // A 3 degree diagonal would need 12 lines at 0.25 but 6 at 0.5, so the step is 0.5. Beyond
        // 240 degrees no step fits and the largest is used.
        if (diagonalDeg / step <= LinesPerDiagonal) {
            return step;
        }
    }
    return Steps.back();
}

std::vector<GridLine> SkyGrid::Build(const Wcs& wcs, const PlateSolution& solution, double stepDeg) {
    const int width = solution.SensorWidth;
    const int height = solution.SensorHeight;
    const SkyBox box = BorderBox(wcs, solution);
    // Lines run 2 percent of the larger range past the border box, so that they reach the
    // picture's edge; samples outside are cut by AddRuns.
    const double margin = 0.02 * std::max(box.MaxDec - box.MinDec, box.MaxRa - box.MinRa);
    std::vector<GridLine> lines;
    // Starts at the first multiple of the step inside the box; stepDeg must be above 0 for the
    // loop to advance. The limit counts stored runs, and declination lines use it up first.
    for (double dec = std::ceil(box.MinDec / stepDeg) * stepDeg; dec <= box.MaxDec && lines.size() < MaxLines;
         dec += stepDeg) {
        AddRuns(lines, wcs, width, height, false, dec, solution.RaDeg + box.MinRa - margin,
                solution.RaDeg + box.MaxRa + margin, DecLabel(dec));
    }
    // Near a pole the right-ascension lines crowd together and the border no longer bounds their
    // range well, so only the declination lines are returned.
    if (box.MaxDec > 85 || box.MinDec < -85) {
        return lines;
    }
    for (double ra = std::ceil((solution.RaDeg + box.MinRa) / stepDeg) * stepDeg;
         ra <= solution.RaDeg + box.MaxRa && lines.size() < MaxLines; ra += stepDeg) {
        AddRuns(lines, wcs, width, height, true, ra, box.MinDec - margin, box.MaxDec + margin, RaLabel(ra));
    }
    return lines;
}

std::string SkyGrid::DecLabel(double valueDeg) {
    const auto [degrees, minutes] = WholeAndMinutes(std::abs(valueDeg));
    std::string text = fmt::format("{}{:02.0f}°", valueDeg < 0 ? "-" : "+", degrees);
    if (minutes != 0) {
        text += fmt::format("{:02.0f}′", minutes);
    }
    return text;
}

std::string SkyGrid::RaLabel(double valueDeg) {
    const double hours = std::fmod(std::fmod(valueDeg / 15, 24.0) + 24, 24.0);
    auto [whole, minutes] = WholeAndMinutes(hours);
    // The carry can reach 24: 359.99 degrees is 23.9993 hours, rounds to 24 and 0, and is labelled
    // "0h".
    whole = std::fmod(whole, 24.0);
    std::string text = fmt::format("{:.0f}h", whole);
    if (minutes != 0) {
        text += fmt::format("{:02.0f}m", minutes);
    }
    return text;
}

} // namespace halvorn
