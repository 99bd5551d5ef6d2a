#pragma once

#include "common/NumberCulture.h"
#include "pictures/FitsHeader.h"
#include "pictures/FitsWriter.h"
#include "pictures/PictureDecoder.h"
#include "stacking/FrameStacker.h"
#include "stacking/StackOptions.h"
#include "stackrecords/StackResult.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {

class GpuHandOff;

// A night's light frames stacked into one stack file, as hvtool and the program's stacking run it: the frames of the
// folders and files named, the calibration masters loaded once for them, the stack (FrameStacker::Stack), the stack
// written as a 32-bit float FITS file with its header cards, and a report of what happened to every frame.
//
// Nothing is written when the stack fails or is cancelled; the stack file goes through "<out>.part" and a rename.
class StackNight {
public:
    struct Request {
        std::vector<std::filesystem::path> Inputs{}; // frame files and folders (their frame files, in name order)
        std::filesystem::path Out{};                 // the stack file
        std::optional<std::filesystem::path> Report{};
        std::optional<std::filesystem::path> Dark{};
        std::optional<std::filesystem::path> Bias{};
        std::optional<std::filesystem::path> Flat{};
        std::optional<std::filesystem::path> DarkFlat{};
        std::optional<double> ExposureSec{}; // of the lights, for scaling the dark; else the reference's EXPTIME
        StackOptions Options{};
        GpuHandOff* Gpu = nullptr; // the graphics card the options may stack on; none: the processor stacks
        PictureDecoder Pictures{}; // reads ordinary pictures among the frames; without it they are read as FITS
    };

    struct Outcome {
        std::vector<std::string> Frames{}; // the lights, in the order given to the stack
        StackResult Result{};
        FitsWriter::Cards Cards{}; // the stack file's header cards
        // Per frame: its place in the order frames were added to the stack (0 for the reference), or -1 when unused.
        std::vector<int> Steps{};
        // Why the build-up stopped (its callback failed: a full folder), also among the result's notes; none when
        // every step was shown.
        std::optional<std::string> BuildUpStopped{};
    };

    StackNight() = delete;

    // The light frames the inputs name: a folder gives its frame files (not its subfolders) in name order, a file
    // stands for itself. Throws the file system's error for a missing folder and "No frames to stack." for none.
    static std::vector<std::string> FramesOf(const std::vector<std::filesystem::path>& inputs);

    // Loads the masters, stacks, writes the stack file and the report. Progress and the build-up go to the callbacks
    // (any may be empty); a stop request ends the stack with StackCancelled and nothing written. A build-up
    // callback that throws is called no more, and the stack goes on (Outcome::BuildUpStopped).
    static Outcome Run(const Request& request, const FrameStacker::ProgressCallback& progress, std::stop_token stop,
                       const FrameStacker::BuildUpCallback& buildUp, const FrameStacker::RejectionCallback& rejection,
                       const NumberCulture& culture = NumberCulture::Invariant());

    // The header cards of a stack file: what it is, the frames used and their total exposure, the reference frame's
    // target, filter, camera and optics (pixel size and binning of a super-pixel stack doubled), the colour gains
    // ("XKGAINR", "XKGAING", "XKGAINB") and layout ("XKBAYER") of a colour stack, and the well-covered region
    // ("XKCOVX0", "XKCOVY0", "XKCOVX1", "XKCOVY1") when the stack has one. Numbers in the invariant culture.
    static FitsWriter::Cards HeaderCards(const StackResult& result, const FitsHeader& reference,
                                         double totalExposureSec);

    // The report: every frame's outcome, the notes, timings, reference noise and sky, gains, the well-covered region
    // and the process's peak memory.
    static nlohmann::ordered_json ReportJson(const Outcome& outcome, std::int64_t peakMemoryBytes);

    // The largest resident memory of this process so far, bytes.
    static std::int64_t PeakMemoryBytes();
};

} // namespace halvorn
