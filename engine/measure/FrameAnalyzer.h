#pragma once

#include "measure/FrameResult.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorn {

class FrameScorer;
class FitsImage;
struct Star;

// What the machine offers a batch of frame measurements: processors this process may run on and bytes of memory
// available to it.
struct MachineFigures {
    int Processors = 1;
    std::int64_t AvailableMemory = 0;

    // The figures of this process now: its affinity count, and MemAvailable capped by its cgroup memory limit.
    static MachineFigures OfThisProcess();

    bool operator==(const MachineFigures&) const = default;
    std::string ToString() const;
};

// One weighted ellipticity pair of a star.
struct EllipticityPair {
    double E1 = 0;
    double E2 = 0;

    bool operator==(const EllipticityPair&) const = default;
    std::string ToString() const;
};

// Turns one frame, already read, into its filled record: the header facts (Describe) and, for light frames, every
// measurement (Analyze). Also plans how many frames a scan measures at once and how many stars each record keeps.
// Stateless; calls for different pictures may run at once. The pixels are only read.
struct FrameAnalyzer {
    static constexpr int TileSize = 256;
    static constexpr int ShapeStars = 300;

    // Describes and measures the frame, scoring it with the network when a scorer is given. Throws what its parts
    // throw (a missing file, a picture without data, a scorer failure); the caller records such a frame with its
    // Error.
    static FrameResult Analyze(const FitsImage& image, const std::filesystem::path& path,
                               const FrameScorer* scorer = nullptr);
    // The same measurements on top of the frame's record as Describe made it from this picture, so that a caller
    // that has described the frame already (a scan, to tell light frames from the others) parses its header once.
    static FrameResult Analyze(const FitsImage& image, FrameResult described, const FrameScorer* scorer = nullptr);

    // The star width the analysis records for the picture (FrameResult::StarFwhm: the median Gaussian-weighted
    // FWHM of the brightest unsaturated stars, else the median detected FWHM), pixels, measured without the rest of
    // the analysis; none when fewer than starsMin stars are detected.
    static std::optional<double> MeasureStarFwhm(const FitsImage& image, int starsMin);

    // The record with the file facts only: path, file length (a missing file throws the file system's error),
    // header, size, BITPIX and the header facts of ReadHeaderInfo. Works on a header-only picture.
    static FrameResult Describe(const FitsImage& image, const std::filesystem::path& path);

    // Fills the header facts of the record from the picture's header: texts by alias lists (empty text when
    // absent), the image type (guessed from the names when the header has none), altitude and airmass, pixel
    // scale, analysis bin and pedestal.
    static void ReadHeaderInfo(const FitsImage& image, FrameResult& record);

    // "BIAS", "DARK", "FLAT" or "DARKFLAT" from the file name and its three nearest folders; none when they say
    // nothing.
    static std::optional<std::string> ImageTypeFromPath(const std::filesystem::path& path);

    // A word of a file name that describes the capture ("exp", "gain", "120s", ...) rather than the frame's type.
    static bool IsCaptureParameter(std::string_view word);

    // Arcseconds per measured pixel, from the WCS cards or else from the focal length and pixel size (0.0001).
    static std::optional<double> PixelScale(const FitsImage& image);
    // Arcseconds per stored pixel from CD1_1 / CD2_1 or CDELT1; none outside 0.05 ... 600.
    static std::optional<double> WcsScale(const FitsImage& image);

    // Altitude of the target in degrees (0.1) and the airmass, from the header or computed from the target's
    // position, the site and the time.
    static std::pair<std::optional<double>, std::optional<double>> Altitude(const FitsImage& image);

    // Noise of single pixels of the data plane from differences of pixels two columns apart, robust against stars;
    // 0 when it cannot be estimated.
    static double PixelNoise(const FitsImage& image);

    // Gaussian-weighted shapes of the brightest unsaturated stars (at most `maximum`): fills WFwhm, WEllip and
    // WAngle of the stars kept and returns their ellipticity pairs, in the order measured.
    static std::vector<EllipticityPair> MeasureWeightedShapes(const FitsImage& image, std::span<Star> stars,
                                                              double size, int maximum);

    // The FWHM of a star from weighted second moments with the Gaussian weight taken out; NaN when it fails. box
    // holds n x n values with the star's rounded centre at (e, e) and its centroid (dx0, dy0) from there; b is the
    // sky, m the weighted second moment per axis and sw the weight's sigma.
    static double AdaptiveFwhm(std::span<const double> box, int n, int e, double dx0, double dy0, double b, double m,
                               double sw);

    // True when the n x n box (sky b, border values ring) holds a second, separate peak.
    static bool IsBlend(std::span<const double> box, int n, double b, std::span<const double> ring);

    // Mean tangential ellipticity of the outer stars (0.001); none below 20 such stars.
    static std::optional<double> FieldRotation(std::span<const Star> stars, int width, int height, double e1m,
                                               double e2m);

    // The direction of an ellipticity pair, degrees in [0, 180), from +X towards +Y.
    static double AngleOf(double e1, double e2);

    // How many frames to measure at once: the processors less reserve, bounded by a quarter of the available
    // memory (at most 640 MiB) over the frame's size. At least 1.
    static int PlanWorkers(const std::filesystem::path& path, int reserve);
    static int PlanWorkers(const std::filesystem::path& path, int reserve, const MachineFigures& machine);

    // How many stars each of frameCount records keeps: 400 ... 1000.
    static int StarsKept(int frameCount);
};

} // namespace halvorn
