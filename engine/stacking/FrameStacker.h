#pragma once

#include "common/NumberCulture.h"
#include "display/Stretch.h"
#include "measure/SkyPolynomial2D.h"
#include "measure/Star.h"
#include "pictures/BayerLayout.h"
#include "pictures/Debayer.h"
#include "pictures/FloatBuffer.h"
#include "registration/RegistrationResult.h"
#include "registration/SimilarityTransform.h"

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {

class FitsImage;
struct BuildUpRejection;
struct BuildUpStep;
struct CalibrationMasters;
class SearchFeed;
struct StackOptions;
struct StackProgress;
struct StackResult;
class RejectionMarks;

// The processor stacker: frames read one ahead, calibrated, cleaned of lone hot and cold pixels and debayered, their
// stars registered onto the reference frame's, weighted, normalised and resampled into running weighted means in a
// first pass; a second pass reads every used frame again and leaves out the pixels that stand out from the other
// frames. Its steps pass these records between them; each is defined in its own header (FrameStackerLoaded.h,
// FrameStackerOpening.h, FrameStackerPrepared.h, FrameStackerRawCache.h).
//
// Memory: the running sums are the only full-size accumulators, and at most two frames are alive at once (the one
// in work and the one being read).
class FrameStacker {
public:
    struct Loaded;
    struct Opening;
    struct Prepared;
    class RawCache;

    using ProgressCallback = std::function<void(const StackProgress&)>;
    using BuildUpCallback = std::function<void(const BuildUpStep&)>;
    using RejectionCallback = std::function<void(const BuildUpRejection&)>;
    // Adds a band of resampled planes (pixels first ... first + count - 1 of the stack) to the running sums and
    // gives the number of values it rejected.
    using CombineBand =
        std::function<std::int64_t(std::span<const std::span<const float>> band, std::int64_t first, int count)>;

    FrameStacker() = delete;

    // Entry: the graphics card when the options allow it, a card is present and every frame is a FITS file it
    // reads; otherwise (and after a device failure) the processor combine, with a RAW cache when any path is a
    // camera RAW file, removed when the stack ends. Numbers in notes and reasons are written in `culture`.
    static StackResult Stack(const std::vector<std::string>& paths, const CalibrationMasters* masters,
                             const StackOptions* options, const ProgressCallback& progress, std::stop_token stop,
                             const BuildUpCallback& buildUp, const RejectionCallback& rejection,
                             const NumberCulture& culture = NumberCulture::Invariant());

    // True when every path is a 16-bit integer or 32-bit float FITS frame the graphics-card stacker reads: a 2-D
    // image in the primary header (no third axis above 1) with an even pixel count. Any doubt answers false.
    static bool CanStackOnGpu(const std::vector<std::string>& paths);

    // Whether a graphics card the stacker can use is present (the device is looked for once, on first use).
    static bool HasHardwareGpu();
    // "<name> (<memory> MB)" of that card; none without one.
    static std::optional<std::string> GpuDeviceName();

    // The hand-off of a whole stack to the graphics-card stacker, with the live build-up rebuilt from its frames.
    // When the device fails during the stack, `processor` stacks the set instead and its result says so in a note.
    // A cancellation ends with StackCancelled.
    static StackResult StackOnGpu(const std::vector<std::string>& paths, const CalibrationMasters* masters,
                                  const StackOptions& options, const ProgressCallback& progress, std::stop_token stop,
                                  const BuildUpCallback& buildUp, const std::function<StackResult()>& processor,
                                  const NumberCulture& culture = NumberCulture::Invariant());

    // The two-pass processor stack. Throws std::invalid_argument "No frames to stack." for no paths,
    // std::runtime_error for a reference that cannot be read or holds too few stars and for "No frame could be
    // used.", and StackCancelled when `stop` is requested.
    static StackResult Combine(const std::vector<std::string>& paths, const CalibrationMasters* masters,
                               const StackOptions* options, const ProgressCallback& progress, std::stop_token stop,
                               const BuildUpCallback& buildUp, const RejectionCallback& rejection, RawCache* cache,
                               const NumberCulture& culture = NumberCulture::Invariant());

    // --- Reading and preparing frames ---

    // r, r + 1, ..., n - 1, then r - 1, ..., 0: the reference first (registration's ProcessingOrder).
    static std::vector<int> ProcessingOrder(int count, int referenceIndex);

    // Reads a frame on a thread of its own (never a worker of the parallel loops, which must not wait on the disk):
    // from the RAW cache when the prepared frame kept it there, else from its file (pooled), writing a camera RAW
    // frame to the cache when one is given. A failure is carried in the Opening, never raised; a stop request kills
    // a running camera RAW decode at once.
    static std::future<Opening> StartOpen(std::string path, const Prepared* prepared, RawCache* cache, int frameIndex,
                                          std::stop_token stop = {});

    // Reads a frame: its picture and the size it will have once prepared (half the mosaic for a colour mosaic).
    static Opening Open(const std::string& path, bool pooled, std::stop_token stop = {});

    // Calibrates (masters may be null), cleans lone defects and, for a mosaic, debayers. The stack's layout is set
    // from the first mosaic's header, checked on its pixels; its note joins `notes` when given. A mosaic without a
    // pattern fails with NotSupportedException. The picture's samples move into the result; a mosaic's picture
    // keeps the cleaned mosaic only when it was read again (the stack's first frame, the bilinear debayer), and
    // otherwise keeps none, its buffer given back to the pool.
    static Loaded Prepare(const std::shared_ptr<FitsImage>& image, bool mosaic, const CalibrationMasters* masters,
                          std::optional<BayerLayout>& layout, std::vector<std::string>* notes, bool bilinear);

    // Replaces isolated hot and cold pixels by the median of their eight neighbours `step` pixels away (1, or 2 on a
    // colour mosaic), and gives how many it replaced. A defect stands more than `threshold` (0 or more) times the
    // neighbours' spread from their median. `dataUnit` is one count of the data (1 for ADU, 1/65535 for 0 ... 1
    // frames): the absolute floors of the search are in counts, so a 0 ... 1 frame is searched as its counts would be.
    static std::int64_t CleanIsolatedDefectsCpu(std::span<float> data, int width, int height, int step, float threshold,
                                                float dataUnit = 1);
    // The search of CleanIsolatedDefectsCpu over rows firstRow ... endRow - 1 of `data` (rows of `width`, with at
    // least `step` rows and columns around the rows searched), its finds (index into data, replacement) added to
    // `found` in the order of their indices; the search changes nothing. With a feed, the rows are made as the
    // search reaches them and may be changed behind it (SearchFeed).
    static void FindIsolatedDefects(std::span<const float> data, int width, int step, float threshold, float dataUnit,
                                    int firstRow, int endRow, std::vector<std::pair<std::size_t, float>>& found,
                                    SearchFeed* feed = nullptr);

    // One count of a frame's data: 1 for ADU, 1/65535 for float samples in 0 ... 1.
    static double DataUnitOf(const FitsImage& image);

    // Gives memory freed by finished frames back to the system between frames: an allocator trim, run less often
    // (at most every fourth frame) when it is slow.
    static void LetGo();

    // --- Measuring and normalising a frame ---

    // The typical star size (the detected region's diameter) corrected for elongation; 0 with fewer than 5 stars.
    static double MeasureEffectiveFwhm(std::span<const Star> stars);
    // The median of every 13th pixel of every 13th row (NaN skipped); 0 without any.
    static double SkyLevel(std::span<const float> plane, int width, int height);
    // Aperture flux at (x, y) of radius rho, the sky from an annulus rho + 3 ... rho + 8; NaN when not measurable.
    static double Aperture(std::span<const float> plane, int width, int height, double x, double y, double radius);
    // Reference flux over frame flux of the matched stars (upper median of at least 8), else the registration's.
    static double ApertureRatio(const std::map<std::pair<double, double>, double>& referenceFlux,
                                std::span<const float> plane, int width, int height,
                                const RegistrationResult& registration, double radius);
    // Each plane minus its sky and times the frame's scale (or minus the reference's sky when not normalising),
    // then minus the frame's sky polynomial when it has one.
    static void Normalise(std::vector<FloatBuffer>& planes, int width, int height, const Prepared& prepared,
                          std::span<const double> referencePlaneSky, bool normalize);
    // Medians of 16 x 16 samples per tile (NaN below 128 finite samples), rows x columns, row-major.
    static std::vector<float> ComputeTileMediansCpu(std::span<const float> plane, int width, int height, int tileSize,
                                                    int& tileRows, int& tileCols);
    // The reference's tile medians seen from a frame: each tile centre mapped through the frame-to-reference
    // transform and interpolated in the reference grid; NaN outside the reference.
    static std::vector<float> MapRefTileMediansToFrame(std::span<const float> medians, int rows, int cols, int tileSize,
                                                       int width, int height, const SimilarityTransform& transform);
    static void SubtractSkyPolyCpu(std::span<float> plane, int width, int height, const SkyPolynomial2D& polynomial);
    // The resampler's undershoot guard per plane, at least 3 x 0.001 counts (`dataUnit` is one count).
    static std::vector<float> Undershoot(double noise, double scale, int planes, double dataUnit = 1);

    // --- Integrating ---

    // Where any plane is NaN, every plane becomes NaN.
    static void ShareGaps(std::span<const std::span<float>> planes, std::size_t count);
    // Resamples the planes onto the reference grid in bands of 8 rows (in parallel) and hands each band to combine;
    // gives the sum of its counts.
    static std::int64_t ResampleAndCombine(const std::vector<FloatBuffer>& planes, int width, int height,
                                           const SimilarityTransform& transform,
                                           std::span<const Debayer::Offset> offsets, std::span<const float> undershoot,
                                           const CombineBand& combine);
    // The first pass's winsorised update of the running weighted means and spreads.
    static void Accumulate(std::span<const std::span<const float>> band, std::int64_t first, int count, double weight,
                           float noiseFloor, std::span<float> weightSum, std::span<const std::span<float>> sums,
                           std::span<const std::span<float>> spreads, std::span<std::uint8_t> coverage);
    // The second pass: each value judged against the mean and spread of the other frames, added when it stands
    // within the kappas; gives the values rejected.
    static std::int64_t AccumulateLeaveOneOut(std::span<const std::span<const float>> band, std::int64_t first,
                                              int count, double weight, std::span<const float> weightSum,
                                              std::span<const std::span<const float>> sums,
                                              std::span<const std::span<const float>> spreads,
                                              std::span<const std::uint8_t> coverage, float kappaLow, float kappaHigh,
                                              float noiseFloor, std::span<const std::span<float>> weightSums2,
                                              std::span<const std::span<float>> sums2, RejectionMarks* marks);

    // The build-up step of the running stack after a frame (or after the last pass, `final`).
    static BuildUpStep Snapshot(std::span<const std::span<const float>> weights,
                                std::span<const std::span<const float>> sums, int width, int height,
                                std::span<const double> sky, std::span<const double> gains,
                                const std::shared_ptr<const std::vector<Stretch::Curve>>& curves,
                                const StackOptions& options, int added, int total, const Prepared& prepared,
                                double singleNoise, double weightTotal, double exposureTotal, bool final);
};

} // namespace halvorn
