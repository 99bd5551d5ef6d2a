/*
 * Turns one decoded picture into its record by detecting stars over a tiled background, then
 * adding sky, noise, size, shape and stacked-profile figures. The detected stars move into the
 * record early, and later steps write into those same stars, so the order of calls matters.
 * Weighted shapes must be measured before their median FWHM is taken, and that median must be
 * stored before any step asks the record for its star width. A frame without stars, or without
 * weighted shapes, returns early with what has been filled so far. MeasureStarFwhm repeats just
 * the detection and weighted-shape steps.
 */
#include "measure/FrameAnalyzer.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/InvariantNumber.h"
#include "measure/FieldMapper.h"
#include "measure/FrameScorer.h"
#include "measure/Ghost.h"
#include "measure/Grid.h"
#include "measure/Halo.h"
#include "measure/Hfr.h"
#include "measure/MoffatPsf.h"
#include "measure/Photometry.h"
#include "measure/Rounding.h"
#include "measure/Star.h"
#include "measure/StarDetector.h"
#include "measure/Stats.h"
#include "measure/TileBackground.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <utility>
#include <vector>

namespace halvorn {

namespace {

constexpr double MeanToSigma = 1.2533; // mean absolute deviation of a Gaussian to its sigma
// A target for the number of pixel pairs, reached by skipping rows; the real count can run
// somewhat over it.
constexpr std::int64_t NoiseSampleBudget = 400'000;
// Applies to the raw sample and again to what each clipping pass leaves.
constexpr std::size_t MinNoiseDifferences = 100;
constexpr double NoiseClip = 4;
constexpr int MinPsfStars = 5;
constexpr int FieldColumns = 6; // columns of the field shape map

// Works on a widened copy, so the tile values keep their order for the background map built from
// them later.
double MedianOf(const std::vector<float>& values) {
    return Stats::Median(std::vector<double>(values.begin(), values.end()));
}

// The root mean square of the values not above limit, and how many there were.
std::pair<double, std::size_t> ClippedRms(const std::vector<double>& values, double limit) {
    double sum = 0;
    std::size_t count = 0;
    for (const double value : values) {
        // One upper limit is enough because the callers pass absolute differences. With values 1,
        // 2 and 10 and a limit of 4, the sum is 5 over two values, an RMS of about 1.58.
        if (value <= limit) {
            sum += value * value;
            ++count;
        }
    }
    return {count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0, count};
}

// The median size the detector gave the stars, which the weighted shapes are measured at.
double MedianSize(std::span<const Star> stars) {
    std::vector<double> sizes(stars.size());
    std::transform(stars.begin(), stars.end(), sizes.begin(), [](const Star& star) { return star.Fwhm; });
    return Stats::Median(std::span<double>(sizes));
}

// The median weighted FWHM of the stars whose weighted shape was measured (0.01); none below MinPsfStars of them.
std::optional<double> WeightedFwhm(std::span<const Star> stars) {
    std::vector<double> weightedSizes;
    for (const Star& star : stars) {
        // NaN in either member marks a star without a usable weighted shape; letting it in would
        // spoil the median.
        if (!std::isnan(star.WEllip) && !std::isnan(star.WFwhm)) {
            weightedSizes.push_back(star.WFwhm);
        }
    }
    if (weightedSizes.size() < MinPsfStars) {
        return std::nullopt;
    }
    return RoundDecimals(Stats::Median(std::span<double>(weightedSizes)), 2);
}

// The stacked star profiles of the brightest stars: a ghost copy, smear, tail, wings and shape signature from
// the 45-pixel stack, a streak from the 128-pixel one. Each measure that finds nothing leaves its members.
void MeasureStackedProfiles(const FitsImage& image, FrameResult& record) {
    // Read from the record, so PsfFwhm and MedianFwhm must already be set when this function runs.
    const double fwhm = record.StarFwhm();
    if (const auto stack = Ghost::Stack(image, record.Stars, Ghost::ProfileHalfSize, Ghost::ProfileStars, 0)) {
        // A ghost found in the stack is recorded only when the second check, against the picture
        // and its stars, confirms it too.
        if (const auto ghost = Ghost::Measure(*stack, fwhm);
            ghost && Ghost::Confirmed(image, record.Stars, *stack, *ghost)) {
            record.GhostStrength = ghost->Strength;
            record.GhostDx = ghost->Dx;
            record.GhostDy = ghost->Dy;
        }
        if (const auto smear = Ghost::Smear(*stack, fwhm)) {
            record.SmearEllip = smear->Ellip;
            record.SmearAngle = smear->AngleDeg;
            record.SmearNoise = smear->Noise;
        }
        record.ShapeSignature = Ghost::Signature(*stack, fwhm);
        record.ShapeNoise = Ghost::SignatureNoise(*stack, fwhm);
        record.WingShare = Ghost::WingShare(*stack, fwhm);
        if (const auto tail = Ghost::Tail(*stack, fwhm)) {
            record.TailShift = tail->Shift;
            record.TailDx = RoundDecimals(tail->Dx, 2);
            record.TailDy = RoundDecimals(tail->Dy, 2);
        }
    }
    // The streak has its own wider stack and is tried even when the smaller stack could not be
    // made.
    if (const auto wide = Ghost::Stack(image, record.Stars, Ghost::StreakHalfSize, Ghost::StreakStars, 0)) {
        if (const auto streak = Ghost::Streak(*wide, fwhm)) {
            record.StreakExcess = streak->Excess;
            record.StreakZ = streak->Z;
            record.StreakDx = streak->Dx;
            record.StreakDy = streak->Dy;
            record.StreakLength = streak->Length;
        }
    }
}

} // namespace

std::string EllipticityPair::ToString() const {
    return fmt::format("EllipticityPair(E1={}, E2={})", E1, E2);
}

FrameResult FrameAnalyzer::Describe(const FitsImage& image, const std::filesystem::path& path) {
    FrameResult record;
    record.Path = path.string();
    record.FileSize = static_cast<std::int64_t>(std::filesystem::file_size(path));
    record.Header = image.Header;
    record.Width = image.Width;
    record.Height = image.Height;
    if (const auto bitpix = image.Get({"BITPIX"})) {
        record.BitDepth = ParseInvariantInt(*bitpix);
    }
    // Must follow the assignment of Path, since the image type may have to be guessed from it.
    ReadHeaderInfo(image, record);
    return record;
}

void FrameAnalyzer::ReadHeaderInfo(const FitsImage& image, FrameResult& record) {
    const auto text = [&image](std::initializer_list<std::string_view> keywords) {
        return image.Get(keywords).value_or(std::string());
    };
    record.Instrument = text({"INSTRUME"});
    record.Object = text({"OBJECT"});
    record.Filter = text({"FILTER"});
    record.ExpTime = text({"EXPTIME", "EXPOSURE"});
    record.DateObs = text({"DATE-OBS", "DATE-LOC"});
    record.PierSide = text({"PIERSIDE"});
    std::string imageType = text({"IMAGETYP", "FRAMETYP"});
    // A missing card and an empty one are treated alike: both lead to the guess from the path. If
    // that finds nothing too, the type stays empty text.
    if (imageType.empty()) {
        imageType = ImageTypeFromPath(record.Path).value_or(std::string());
    }
    record.ImageType = imageType;
    const auto [altitude, airmass] = Altitude(image);
    record.Altitude = altitude;
    record.Airmass = airmass;
    record.PixelScale = PixelScale(image);
    record.AnalysisBin = FitsReader::AnalysisBin(image);
    const auto pedestal = image.GetDouble({"BLKLEVEL", "PEDESTAL"});
    // A negative pedestal is stored as none, while zero is kept as a real value.
    record.Pedestal = pedestal && *pedestal >= 0 ? pedestal : std::nullopt;
}

FrameResult FrameAnalyzer::Analyze(const FitsImage& image, const std::filesystem::path& path,
                                   const FrameScorer* scorer) {
    return Analyze(image, Describe(image, path), scorer);
}

FrameResult FrameAnalyzer::Analyze(const FitsImage& image, FrameResult described, const FrameScorer* scorer) {
    FrameResult record = std::move(described);
    // Set before any measuring, so a frame in which no star is found still counts as measured.
    record.Measured = true;

    // The peak helps to set the saturation level, which detection and the Moffat fit below share.
    const double peak = Stats::MaxOrZero(image.Data);
    TileBackground background = StarDetector::ComputeTileBackground(image, TileSize);
    const double saturation = StarDetector::SaturationLevel(image, peak);
    std::vector<Star> stars = StarDetector::Detect(image, background, {.SaturationLevel = saturation});

    const double skyMedian = MedianOf(background.Medians);
    record.BackgroundNoise = MedianOf(background.Noise);
    record.BackgroundMap = Grid::FromArray(background.Medians, background.Rows, background.Cols);
    record.NStars = static_cast<int>(stars.size());
    record.UnsaturatedStars =
        static_cast<int>(std::count_if(stars.begin(), stars.end(), [](const Star& star) { return !star.Saturated; }));
    // The sky level is rounded for the record and the halo measurement, while the HFR measurement
    // further down gets the unrounded median.
    record.SkyLevel = RoundDecimals(skyMedian, 1);
    record.SkyNoise = RoundDecimals(PixelNoise(image), 2);
    // Done ahead of the check for stars, so a starless frame has its halo figures as well.
    const HaloMeasure halo = Halo::Measure(image, record.SkyLevel, record.BackgroundNoise, record.PixelScale);
    record.HaloSpread = halo.Spread;
    record.HaloGlow = halo.Glow;
    // The local list must not be used after this move. From here on, measured refers to the stars
    // inside the record, so whatever the later calls write into them is kept.
    record.Stars = std::move(stars);
    std::vector<Star>& measured = record.Stars;
    if (measured.empty()) {
        return record;
    }

    // The full-precision size goes to the HFR and shape measurements; only the recorded copy is
    // rounded.
    const double size = MedianSize(measured);
    record.MedianFwhm = RoundDecimals(size, 2);

    const HfrSummary hfr = Hfr::Measure(image, measured, skyMedian, size);
    record.MedianHfr = RoundDecimals(hfr.Median, 2);
    record.HfrStDev = RoundDecimals(hfr.Spread, 2);
    record.HfrStars = hfr.Count;

    // At this point the scorer finds sky, halo, detected size and HFR in the record, but no
    // weighted shapes, PSF width or stacked profiles yet.
    if (scorer != nullptr) {
        scorer->ScoreFrame(image, record);
    }

    // Besides returning the pairs, this fills the weighted members of the stars, which
    // WeightedFwhm reads next.
    const std::vector<EllipticityPair> shapes = MeasureWeightedShapes(image, measured, size, ShapeStars);
    record.NShapeStars = static_cast<int>(shapes.size());

    record.PsfFwhm = WeightedFwhm(measured);

    Photometry::Measure(image, measured, record.StarFwhm());

    if (const auto moffat = MoffatPsf::Measure(image, measured, saturation)) {
        record.MoffatFwhm = RoundDecimals(moffat->Fwhm, 3);
        record.MoffatEccentricity = RoundDecimals(moffat->Eccentricity, 3);
    }

    MeasureStackedProfiles(image, record);
    record.Field = FieldMapper::ShapeOf(record.Stars, image.Width, image.Height, FieldColumns);

    if (shapes.empty()) {
        return record;
    }
    // The components are averaged, not the lengths, so that elongations in different directions
    // cancel. Pairs (0.1, 0) and (-0.1, 0) give a coherent ellipticity of 0 but a median length of
    // 0.1, which tells a common trail from stars that are merely out of round.
    double e1Sum = 0;
    double e2Sum = 0;
    std::vector<double> lengths;
    lengths.reserve(shapes.size());
    for (const EllipticityPair& pair : shapes) {
        e1Sum += pair.E1;
        e2Sum += pair.E2;
        lengths.push_back(std::hypot(pair.E1, pair.E2));
    }
    const double e1m = e1Sum / static_cast<double>(shapes.size());
    const double e2m = e2Sum / static_cast<double>(shapes.size());
    record.CoherentEllip = RoundDecimals(std::sqrt(e1m * e1m + e2m * e2m), 3);
    record.TrailAngle = RoundDecimals(AngleOf(e1m, e2m), 1);
    record.WEllipMedian = RoundDecimals(Stats::Median(std::span<double>(lengths)), 3);
    // Takes the unrounded mean pair, not the rounded figures just recorded.
    record.FieldRotation = FieldRotation(measured, image.Width, image.Height, e1m, e2m);
    return record;
}

std::optional<double> FrameAnalyzer::MeasureStarFwhm(const FitsImage& image, int starsMin) {
    const TileBackground background = StarDetector::ComputeTileBackground(image, TileSize);
    const double saturation = StarDetector::SaturationLevel(image, Stats::MaxOrZero(image.Data));
    std::vector<Star> stars = StarDetector::Detect(image, background, {.SaturationLevel = saturation});
    // The minimum is raised to 0 before the cast, because a negative number would turn into a huge
    // unsigned one and reject every frame. An empty list gives none whatever the minimum.
    if (stars.empty() || stars.size() < static_cast<std::size_t>(std::max(0, starsMin))) {
        return std::nullopt;
    }
    const double size = MedianSize(stars);
    // Called for what it writes into the stars; the returned pairs are not needed here.
    MeasureWeightedShapes(image, stars, size, ShapeStars);
    const std::optional<double> weighted = WeightedFwhm(stars);
    // The detected size steps in when too few stars have a weighted shape or their median rounds
    // to 0.
    return weighted && *weighted > 0 ? *weighted : RoundDecimals(size, 2);
}

// The angle is halved because an ellipse looks the same after half a turn, so its pair goes round
// twice per full turn. The pair (0, -1) gives -90, halved to -45, and the wrap makes it 135; the
// outer fmod turns 180 back into 0.
double FrameAnalyzer::AngleOf(double e1, double e2) {
    const double angle = std::atan2(e2, e1) * 0.5 * 180 / std::numbers::pi;
    return std::fmod(std::fmod(angle, 180.0) + 180, 180.0);
}

double FrameAnalyzer::PixelNoise(const FitsImage& image) {
    const int width = image.Width;
    const int height = image.Height;
    // Also makes sure that the data really holds width times height pixels, since the loop below
    // reads rows by pointer without further checks.
    if (width <= 7 || height <= 1 || image.Data.size() < static_cast<std::size_t>(width) * height) {
        return 0;
    }
    const std::int64_t perRow = (width - 2) / 3;
    // A 6000 x 4000 picture has about 1999 pairs per row, 7,996,000 in all, so every 19th row is
    // read. Small pictures use every row.
    const std::int64_t rowStep = std::max<std::int64_t>(1, height * perRow / NoiseSampleBudget);
    std::vector<double> differences;
    for (std::int64_t row = 0; row < height; row += rowStep) {
        const float* line = image.Data.data() + row * width;
        // Steps of 3 with partners 2 apart use pixels 0 and 2, 3 and 5, and so on, so no pixel
        // enters two differences. Slow sky gradients nearly vanish in such short differences.
        for (int x = 0; x + 2 < width; x += 3) {
            if (std::isfinite(line[x]) && std::isfinite(line[x + 2])) {
                differences.push_back(std::abs(static_cast<double>(line[x]) - line[x + 2]));
            }
        }
    }
    if (differences.size() < MinNoiseDifferences) {
        return 0;
    }
    // The median gives a first sigma of the differences that the few pairs lying on stars hardly
    // move.
    double sigma = GaussianSigmaPerMad * Stats::Median(std::span<double>(differences));
    // When more than half of the pairs are equal, as in coarsely stepped data, the median is 0 and
    // the mean difference takes over. The negated test also catches NaN.
    if (!(sigma > 0)) {
        sigma = MeanToSigma * std::accumulate(differences.begin(), differences.end(), 0.0) /
                static_cast<double>(differences.size());
    }
    if (!(sigma > 0)) {
        return 0;
    }
    // Two clipped passes sharpen the estimate, the second cutting at 4 times the RMS of the first.
    // A pass that leaves too few differences is ignored and the estimate before it stands.
    const auto [first, firstCount] = ClippedRms(differences, NoiseClip * sigma);
    if (firstCount >= MinNoiseDifferences) {
        const auto [second, secondCount] = ClippedRms(differences, NoiseClip * first);
        sigma = secondCount >= MinNoiseDifferences ? second : first;
    }
    // The difference of two independent pixels has twice the variance of one. Pixel noise of 10
    // shows up as 14.14 in the differences and is brought back to 10 here.
    return sigma / std::numbers::sqrt2;
}

} // namespace halvorn
