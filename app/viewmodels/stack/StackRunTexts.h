#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace halvorn {
struct FrameResult;
struct StackProgress;
} // namespace halvorn

namespace halvorn::app {

// The words and figures of a stacking run: the checks that refuse a run before it starts, the progress line and
// bar, and the caption the finished stack is shown and stored with.
class StackRunTexts {
public:
    // Memory a stack of frames like `first` needs, bytes: its analysed pixels at full size, 4 bytes each, 12
    // buffers (20 at full resolution of a colour mosaic). The count of frames does not matter.
    static std::int64_t MemoryNeed(const FrameResult& first, bool fullResolution);
    // The refusal when the need is above 80 % of the memory available (0: unknown, never refused).
    static std::optional<QString> MemoryRefusal(const FrameResult& first, bool fullResolution,
                                                std::int64_t availableBytes);
    // Scratch space a graphics-card stack of `count` such frames needs; 0 when it fits in 2^31 bytes.
    static std::int64_t ScratchBytes(const FrameResult& first, int count);
    // The refusal when the temporary folder's free space (negative: unknown) is below 1.05 x the need.
    static std::optional<QString> ScratchRefusal(std::int64_t needBytes, std::int64_t freeBytes,
                                                 const QString& temporaryFolder);

    // "<phase> - frame 7 of 19".
    static QString PhaseText(const StackProgress& report);
    // The bar: the first pass fills it, or its first half when the second, rejecting pass follows.
    static double ProgressOf(const StackProgress& report, bool reject);
    // "Measuring the frames - 3 of 5" once `done` of `total` are measured.
    static QString MeasuringText(int done, int total);

    // "dark, flat applied", "... per night applied" or "no masters".
    static QString MastersText(bool dark, bool bias, bool flat, bool darkFlat, bool perNight);
    // "Stack of 19 frames (all frames) · no masters · 4 s · saved as Stacks/NAME", then U+001F and the left-out
    // lines when frames were left out.
    static QString Caption(int usedFrames, int set, const QString& masters, double seconds,
                           const std::optional<QString>& keptName, const QStringList& leftOut);
    // "Stacked 19 frames in 4 s - saved in FOLDER." or "... (temporary).".
    static QString FinishedStatus(int usedFrames, double seconds, const std::optional<QString>& keptFolder);
};

} // namespace halvorn::app
