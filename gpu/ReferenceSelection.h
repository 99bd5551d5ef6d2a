#pragma once

#include "Accelerator.h"
#include "DeviceTypes.h"
#include "GpuStackOptions.h"
#include "Stage2StarDetector.h"
#include "Stage4BackgroundAndWeighting.h"

#include <array>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace tarnwick {

// The two star measurements of a GPU stack that choose and balance its reference.

// One frame's result in the reference scan; all zero for a frame that is not scored.
struct ReferenceScore {
    int Index = 0;
    int Stars = 0;
    Stage4BackgroundAndWeighting::PsfQuality Quality{};
};

// The rows of a frame the scan reads: all of it (rounded down to even) up to 1,024 rows, else the central 1,024,
// starting on an even row.
struct ReferenceScanBand {
    int FirstRow = 0;
    int Rows = 0;

    static ReferenceScanBand Of(int height);
    bool operator==(const ReferenceScanBand&) const = default;
};

// Among frames of at least 8 stars and a measured size, those with at least 0.7 x the (upper) median star count;
// of them the smallest effective FWHM, the earliest on a tie. None without such a frame.
std::optional<ReferenceScore> ChooseSharpestReference(std::span<const ReferenceScore> scores);

// The device and stages the reference scan measures with; the scratch buffers are star detection's, each at least
// the scanned band's size.
struct ReferenceScanDevice {
    Accelerator& Device;
    Stream& Queue;
    const Stage4BackgroundAndWeighting& Backgrounds;
    const Stage2StarDetector& Stars;
    BufferView Scratch1;
    BufferView Scratch2;
};

// The frames of the run the scan chooses among, and the size and colour kind a frame must have to be scored.
struct ReferenceCandidates {
    std::span<const std::string> Paths;
    int Width = 0;
    int Height = 0;
    bool Mosaic = false;
};

// The sharpest frame among those with a typical star count, judged on a central band of at most 1,024 rows read
// straight from each file (mosaics as 2 x 2 means); only frames of the run's size, colour kind and a 16-bit or
// float sample format are scored. With no frame of 8 stars or more the configured ReferenceIndex (clamped) is kept
// and no note added; otherwise a note names the choice. A stop request ends it with StackCancelledException.
int SelectBestReferenceIndex(const ReferenceScanDevice& scan, const ReferenceCandidates& frames,
                             const GpuStackOptions& options, std::vector<std::string>& notes, std::stop_token stop);

// Red, green and blue gains (green 1) that make the reference's stars white on average: the medians of green over
// red and green over blue aperture sums of up to 100 unsaturated stars; [1, 1, 1] with fewer than 5 measured.
std::array<double, 3> MeasureStarColorGains(Stream& stream, std::span<const BufferView, 3> planes, int width,
                                            int height, std::span<const kernels::GpuStar> stars,
                                            std::span<const double> planeSky, double apertureRadius);

} // namespace tarnwick
