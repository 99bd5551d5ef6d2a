/*
 * Carries a frame from disk to calibrated planes and later gives its memory back. A read runs on
 * its own thread and yields an opening, which holds either the picture or the error that stopped
 * it. Preparation then calibrates, cleans and, for a mosaic, debayers the picture, working in
 * place on the opened samples, so an opened picture is prepared once. Released planes go back to
 * the buffer pool, while free heap memory is returned to the system at a pace set by counters that
 * all stacks in the process share.
 */
#include "stacking/FrameStacker.h"

#include "common/ReaderErrors.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "pictures/FrameBuffers.h"
#include "pictures/raw/RawReader.h"
#include "registration/ProcessingOrder.h"
#include "stacking/CalibrationMasters.h"
#include "stacking/FrameStackerLoaded.h"
#include "stacking/FrameStackerOpening.h"
#include "stacking/FrameStackerPrepared.h"
#include "stacking/FrameStackerRawCache.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace halvorn {

namespace {

// Same-colour neighbours of a Bayer mosaic lie two pixels apart.
constexpr int MosaicStep = 2;
constexpr float DefectThreshold = 6.0f;
constexpr double CountsPerUnit = 65535;

// The allocator trim's pace: after a trim of t ms the next runs ceil(t / 40) frames later, 1 to 4.
constexpr double TrimMsPerFrame = 40;
constexpr int LongestTrimInterval = 4;
// Frames let go since the last trim.
std::atomic<int> trimCounter{0};
// Starts at 1, so the first frame let go is followed by a trim.
std::atomic<int> trimInterval{1};

} // namespace

// Moves the buffers out of the shared objects, so copies of this Loaded lose their samples too:
// call it once nobody reads them. A second call finds null pointers and does nothing.
void FrameStacker::Loaded::Release() {
    if (Planes) {
        for (FloatBuffer& plane : *Planes) {
            FrameBuffers::Return(std::move(plane));
        }
    }
    // A colour frame's luminance is a buffer of its own; a mono frame's is its plane, given back above.
    if (Luminance && Planes && Planes->size() > 1) {
        // The cast is allowed because Prepare creates the luminance as a non-const object; only
        // the pointer adds the const.
        FrameBuffers::Return(std::move(const_cast<FloatBuffer&>(*Luminance)));
    }
    *this = Loaded{};
}

std::vector<int> FrameStacker::ProcessingOrder(int count, int referenceIndex) {
    // The qualifier selects the free function; the bare name would find this member and recurse.
    return halvorn::ProcessingOrder(count, referenceIndex);
}

FrameStacker::Opening FrameStacker::Open(const std::string& path, bool pooled) {
    auto image = std::make_shared<FitsImage>(FitsReader::Read(path, pooled));
    if (!image->Raw.empty() && image->RawWidth > 0) {
        // The row count comes from the number of samples. The size reported is that of the
        // super-pixel planes: a 6001 x 4001 mosaic gives 3000 x 2000.
        const auto rows = static_cast<std::int64_t>(image->Raw.size()) / image->RawWidth;
        return Opening{
            .Image = image, .Width = image->RawWidth / 2, .Height = static_cast<int>(rows / 2), .Mosaic = true};
    }
    return Opening{.Image = image, .Width = image->Width, .Height = image->Height, .Mosaic = false};
}

// Reads the kept copy when prepared has both its path and its header, else the file at path. A
// failure does not come out of the future's get() but sits in Opening.Error, which the caller must
// check before using the picture. The cache is used on the new thread and must outlive the read.
std::future<FrameStacker::Opening> FrameStacker::StartOpen(std::string path, const Prepared* prepared, RawCache* cache,
                                                           int frameIndex) {
    std::optional<std::string> kept;
    std::shared_ptr<const FitsHeader> header;
    if (prepared != nullptr && prepared->KeptPath && prepared->Header) {
        // Copied before the thread starts, so the read does not depend on how long prepared lives.
        kept = prepared->KeptPath;
        header = prepared->Header;
    }
    // std::launch::async runs the read on a thread of its own, so a parallel loop's worker never waits on the disk.
    return std::async(std::launch::async, [path = std::move(path), kept, header, cache, frameIndex]() -> Opening {
        try {
            Opening opening;
            if (kept) {
                RawCache::ReadBack back = RawCache::Read(*kept, *header);
                opening = Opening{.Image = std::make_shared<FitsImage>(std::move(back.Image)),
                                  .Width = back.Width,
                                  .Height = back.Height,
                                  .Mosaic = back.Mosaic};
            } else {
                opening = Open(path, true);
            }
            // Written before the opening is handed over, because Prepare changes the samples in
            // place and the copy must hold them uncalibrated. If nothing was written, Kept stays
            // unset and the frame is still used.
            if (cache != nullptr && RawReader::IsRaw(path)) {
                if (const auto written = cache->Write(frameIndex, *opening.Image)) {
                    opening.Kept = written->string();
                }
            }
            return opening;
        } catch (...) {
            return Opening{.Error = std::current_exception()};
        }
    });
}

// The size of one count in the picture's own units: 1/65535 for samples in the unit range, else 1.
// It lets limits given in counts serve both ranges.
double FrameStacker::DataUnitOf(const FitsImage& image) {
    return CalibrationMasters::RangeOf(image) == SampleRange::Unit ? 1 / CountsPerUnit : 1;
}

// Calibration comes first, then defect cleaning, then debayering. The layout is both input and
// output: when empty it is settled from this frame, so a caller passing the same variable again
// has the header read and checked just once, and any note added once.
FrameStacker::Loaded FrameStacker::Prepare(const std::shared_ptr<FitsImage>& image, bool mosaic,
                                           const CalibrationMasters* masters, std::optional<BayerLayout>& layout,
                                           std::vector<std::string>* notes, bool bilinear) {
    const auto unit = static_cast<float>(DataUnitOf(*image));
    if (mosaic) {
        const int width = image->RawWidth;
        const int height = static_cast<int>(static_cast<std::int64_t>(image->Raw.size()) / width);
        if (masters != nullptr) {
            masters->Apply(image->Raw, width, height);
        }
        // Done while a defect is still a single mosaic sample; debayering would mix it into the
        // values made from it.
        const std::int64_t replaced =
            CleanIsolatedDefectsCpu(image->Raw, width, height, MosaicStep, DefectThreshold, unit);
        if (!layout) {
            const auto named = BayerLayout::From(image->Header);
            if (!named) {
                throw NotSupportedException("a raw color mosaic with no Bayer pattern in its header");
            }
            // The check sees calibrated and cleaned samples, and the layout it returns is the one
            // kept, not the header's.
            BayerLayout::Validation checked = named->Validate(image->Raw, width, height);
            layout = checked.Layout;
            if (!checked.Note.empty() && notes != nullptr) {
                notes->push_back(std::move(checked.Note));
            }
        }
        // The super-pixel split makes the luminance on its way.
        auto luminance = std::make_shared<FloatBuffer>();
        // SuperPixel also fills the luminance, so that buffer must exist before this call;
        // Bilinear leaves it empty for the step below.
        auto planes = std::make_shared<std::vector<FloatBuffer>>(
            bilinear ? Debayer::Bilinear(image->Raw, width, height, *layout)
                     : Debayer::SuperPixel(image->Raw, width, height, *layout, *luminance));
        // An odd last column or row is dropped, as it has no complete 2 x 2 cell: a width of 6001
        // gives 6000 bilinear or 3000 super-pixel columns.
        const int planeWidth = bilinear ? width / 2 * 2 : width / 2;
        const int planeHeight = bilinear ? height / 2 * 2 : height / 2;
        if (bilinear) {
            *luminance = Debayer::Luminance(*planes);
        }
        return Loaded{.Planes = std::move(planes),
                      .Luminance = std::move(luminance),
                      .Width = planeWidth,
                      .Height = planeHeight,
                      .Detect = image,
                      .Replaced = replaced};
    }
    if (masters != nullptr) {
        masters->Apply(image->Data, image->Width, image->Height);
    }
    // In a mono frame the adjacent pixels are comparable, hence a step of 1.
    const std::int64_t replaced =
        CleanIsolatedDefectsCpu(image->Data, image->Width, image->Height, 1, DefectThreshold, unit);
    auto planes = std::make_shared<std::vector<FloatBuffer>>();
    // Moved, not copied: the plane now owns the samples.
    planes->push_back(std::move(image->Data));
    // The luminance of a mono frame is its plane: an alias that keeps the planes alive.
    std::shared_ptr<const FloatBuffer> luminance(planes, &planes->front());
    return Loaded{.Planes = std::move(planes),
                  .Luminance = std::move(luminance),
                  .Width = image->Width,
                  .Height = image->Height,
                  .Detect = image,
                  .Replaced = replaced};
}

// Called as frames are let go; with an interval of 3, two calls return at once and the third
// trims.
void FrameStacker::LetGo() {
    // The counter is not locked: a lost update between two stacks only shifts the next trim by a frame.
    if (trimCounter.fetch_add(1) + 1 < trimInterval.load()) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    malloc_trim(0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // A trim of 100 ms gives 3 frames and one of 500 ms is held to 4. The lower bound covers a
    // measured time of 0.
    trimInterval.store(std::clamp(static_cast<int>(std::ceil(ms / TrimMsPerFrame)), 1, LongestTrimInterval));
    trimCounter.store(0);
}

} // namespace halvorn
