#include "stacking/processor/FrameOpening.h"

#include "common/ReaderErrors.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "pictures/FrameBuffers.h"
#include "pictures/raw/RawReader.h"
#include "stacking/CalibrationMasters.h"
#include "stacking/processor/DefectSearch.h"
#include "stacking/processor/FrameStackerLoaded.h"
#include "stacking/processor/FrameStackerOpening.h"
#include "stacking/processor/FrameStackerPrepared.h"
#include "stacking/processor/MosaicBand.h"
#include "stacking/processor/RawCache.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <span>
#include <utility>
#include <vector>

namespace halvorn::processor {

namespace {

constexpr float DefectThreshold = 6.0f;
constexpr double CountsPerUnit = 65535;

// A colour mosaic is prepared in bands of this many rows (even, so that bands hold whole rows of cells).
constexpr int BandRows = 16;

// A mosaic calibrated, cleaned of lone defects and, when asked, split into super-pixel planes with their luminance.
struct MosaicPass {
    std::int64_t Replaced = 0;
    std::vector<FloatBuffer> Planes{}; // red, green, blue; empty when no split was asked for
    FloatBuffer Luminance{};
};

// Calibrates, cleans and splits a mosaic (its picture's samples) in one pass over bands of rows (MosaicBand), where
// calibrating, searching and splitting one after another would each stream the whole frame through memory. The
// result is theirs to the bit. The picture's mosaic is given back to the pool; with `keepMosaic` the cleaned one (a
// buffer from the pool) takes its place, else the picture keeps no mosaic: writing a whole cleaned copy that nothing
// reads would cost about as much memory traffic as the planes themselves.
MosaicPass CalibrateCleanAndSplit(FitsImage& image, int width, int height, const CalibrationMasters* masters,
                                  float dataUnit, const BayerLayout* split, bool keepMosaic) {
    if (masters != nullptr) {
        masters->CheckFrame(image.Raw, width, height);
    }
    const std::size_t rowLength = static_cast<std::size_t>(width);
    const std::size_t planeLength = rowLength / 2 * static_cast<std::size_t>(height / 2);
    constexpr int step = MosaicBand::Step;
    const bool searched = 2 * step < width && 2 * step < height;
    FloatBuffer cleaned;
    if (keepMosaic) {
        cleaned = FrameBuffers::Rent(static_cast<std::int64_t>(rowLength * static_cast<std::size_t>(height)));
    }
    MosaicPass pass;
    if (split != nullptr) {
        for (int plane = 0; plane < 3; ++plane) {
            pass.Planes.push_back(FrameBuffers::Rent(static_cast<std::int64_t>(planeLength)));
        }
        pass.Luminance = FrameBuffers::Rent(static_cast<std::int64_t>(planeLength));
    }
    // The search reads `step` rows beyond its own; a dark's hot pixel is filled from rows beyond it.
    const MosaicBand::Frame frame{.Raw = image.Raw,
                                  .Width = width,
                                  .Height = height,
                                  .Masters = masters,
                                  .Margin = step + (masters != nullptr ? masters->UnfilledRows() : 0),
                                  .Split = split,
                                  .Planes = split == nullptr ? Debayer::RowsOut{}
                                                             : Debayer::RowsOut{.Red = pass.Planes[0].data(),
                                                                                .Green = pass.Planes[1].data(),
                                                                                .Blue = pass.Planes[2].data(),
                                                                                .Luminance = pass.Luminance.data()}};
    std::atomic<std::int64_t> replaced{0};
    const int bands = (height + BandRows - 1) / BandRows;
    tbb::parallel_for(tbb::blocked_range<int>(0, bands), [&](const tbb::blocked_range<int>& range) {
        // Each thread keeps its scratch from frame to frame (nothing in a band waits on other work that could run
        // here meanwhile): a band writes each row of its scratch before reading it, and a frame pays for no fresh
        // pages.
        thread_local std::vector<float> scratch;
        thread_local std::vector<MosaicBand::Replacement> found;
        for (int index = range.begin(); index != range.end(); ++index) {
            const int first = index * BandRows;
            const int end = std::min(height, first + BandRows);
            MosaicBand band(frame, first, end, scratch, found);
            const int searchFrom = std::max(first, step);
            const int searchTo = std::min(end, height - step);
            if (searched && searchFrom < searchTo) {
                FindIsolatedDefects(
                    {.Data = scratch, .Width = width, .Step = step, .Threshold = DefectThreshold, .DataUnit = dataUnit},
                    band.ScratchRow(searchFrom), band.ScratchRow(searchTo), found, &band);
            }
            const std::span<const float> own = band.Finish();
            replaced += static_cast<std::int64_t>(found.size());
            if (keepMosaic) {
                std::copy(own.begin(), own.end(),
                          cleaned.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(first) * rowLength));
            }
        }
    });
    FrameBuffers::Return(std::move(image.Raw));
    image.Raw = std::move(cleaned);
    pass.Replaced = replaced.load();
    return pass;
}

void ReturnPlanes(std::vector<FloatBuffer>& planes) {
    for (FloatBuffer& plane : planes) {
        FrameBuffers::Return(std::move(plane));
    }
}

} // namespace

void Loaded::Release() {
    if (Planes) {
        ReturnPlanes(*Planes);
    }
    // A colour frame's luminance is a buffer of its own; a mono frame's is its plane, given back above.
    if (Luminance && Planes && Planes->size() > 1) {
        FrameBuffers::Return(std::move(const_cast<FloatBuffer&>(*Luminance)));
    }
    *this = Loaded{};
}

Opening Open(const std::string& path, bool pooled, const PictureDecoder& pictures, std::stop_token stop) {
    auto image = std::make_shared<FitsImage>(
        FitsReader::Read(path, {.Pooled = pooled, .Pictures = pictures, .Stop = std::move(stop)}));
    if (!image->Raw.empty() && image->RawWidth > 0) {
        const auto rows = static_cast<std::int64_t>(image->Raw.size()) / image->RawWidth;
        return Opening{
            .Image = image, .Width = image->RawWidth / 2, .Height = static_cast<int>(rows / 2), .Mosaic = true};
    }
    return Opening{.Image = image, .Width = image->Width, .Height = image->Height, .Mosaic = false};
}

std::future<Opening> StartOpen(std::string path, const Prepared* prepared, RawCache* cache, int frameIndex,
                               PictureDecoder pictures, std::stop_token stop) {
    std::optional<std::string> kept;
    std::shared_ptr<const FitsHeader> header;
    if (prepared != nullptr && prepared->KeptPath && prepared->Header) {
        kept = prepared->KeptPath;
        header = prepared->Header;
    }
    // std::launch::async runs the read on a thread of its own, so a parallel loop's worker never waits on the disk.
    return std::async(std::launch::async,
                      [path = std::move(path), kept, header, cache, frameIndex, pictures = std::move(pictures),
                       stop = std::move(stop)]() -> Opening {
            try {
                Opening opening;
                if (kept) {
                    RawCache::ReadBack back = RawCache::Read(*kept, *header);
                    opening = Opening{.Image = std::make_shared<FitsImage>(std::move(back.Image)),
                                      .Width = back.Width,
                                      .Height = back.Height,
                                      .Mosaic = back.Mosaic};
                } else {
                    opening = Open(path, true, pictures, stop);
                }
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

double DataUnitOf(const FitsImage& image) {
    return CalibrationMasters::RangeOf(image) == SampleRange::Unit ? 1 / CountsPerUnit : 1;
}

Loaded Prepare(const std::shared_ptr<FitsImage>& image, bool mosaic, const CalibrationMasters* masters,
               std::optional<BayerLayout>& layout, std::vector<std::string>* notes, bool bilinear) {
    const auto unit = static_cast<float>(DataUnitOf(*image));
    if (mosaic) {
        const int width = image->RawWidth;
        const int height = static_cast<int>(static_cast<std::int64_t>(image->Raw.size()) / width);
        // The stack's layout, or for its first frame the header's: the super-pixels are split with it in the same
        // pass, and split again in the rare case that the pixels show the pattern the other way up.
        const std::optional<BayerLayout> named = layout ? layout : BayerLayout::From(image->Header);
        const bool superPixels = !bilinear && named.has_value();
        // The cleaned mosaic is read again only to judge the first frame's pattern (and split it again when the
        // pattern is the other way up) and by the bilinear debayer; a later frame's super-pixels need none.
        const bool keepMosaic = bilinear || !layout;
        MosaicPass pass =
            CalibrateCleanAndSplit(*image, width, height, masters, unit, superPixels ? &*named : nullptr, keepMosaic);
        if (!layout) {
            if (!named) {
                throw NotSupportedException("a raw color mosaic with no Bayer pattern in its header");
            }
            BayerLayout::Validation checked = named->Validate(image->Raw, width, height);
            layout = checked.Layout;
            if (!checked.Note.empty() && notes != nullptr) {
                notes->push_back(std::move(checked.Note));
            }
        }
        auto luminance = std::make_shared<FloatBuffer>();
        std::vector<FloatBuffer> split;
        if (bilinear) {
            split = Debayer::Bilinear(image->Raw, width, height, *layout);
            *luminance = Debayer::Luminance(split);
        } else if (*layout == *named) {
            split = std::move(pass.Planes);
            *luminance = std::move(pass.Luminance);
        } else {
            ReturnPlanes(pass.Planes);
            FrameBuffers::Return(std::move(pass.Luminance));
            split = Debayer::SuperPixelAndLuminance(image->Raw, width, height, *layout, *luminance);
        }
        const int planeWidth = bilinear ? width / 2 * 2 : width / 2;
        const int planeHeight = bilinear ? height / 2 * 2 : height / 2;
        return Loaded{.Planes = std::make_shared<std::vector<FloatBuffer>>(std::move(split)),
                      .Luminance = std::move(luminance),
                      .Width = planeWidth,
                      .Height = planeHeight,
                      .Detect = image,
                      .Replaced = pass.Replaced};
    }
    if (masters != nullptr) {
        masters->Apply(image->Data, image->Width, image->Height);
    }
    const std::int64_t replaced =
        CleanIsolatedDefectsCpu(image->Data, image->Width, image->Height, 1, DefectThreshold, unit);
    auto planes = std::make_shared<std::vector<FloatBuffer>>();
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

} // namespace halvorn::processor
