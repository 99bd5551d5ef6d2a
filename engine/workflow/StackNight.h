#pragma once

#include "common/NumberCulture.h"
#include "measure/FrameResult.h"
#include "pictures/FitsHeader.h"
#include "pictures/FitsWriter.h"
#include "pictures/PictureDecoder.h"
#include "stacking/FrameStacker.h"
#include "stackrecords/StackOptions.h"
#include "stackrecords/StackResult.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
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
        // The lights as the program already knows them (measured, maybe solved), in stack order; when given they
        // are the frames and Inputs is not read. Otherwise each input frame's header tells its facts.
        std::vector<FrameResult> Lights{};
        // Masters per light, indexed like the lights; empty (or a null entry): the masters named below serve all.
        std::vector<std::shared_ptr<const CalibrationMasters>> FrameMasters{};
        std::filesystem::path Out{}; // the stack file
        std::optional<std::filesystem::path> Report{};
        std::optional<std::filesystem::path> Dark{};
        std::optional<std::filesystem::path> Bias{};
        std::optional<std::filesystem::path> Flat{};
        std::optional<std::filesystem::path> DarkFlat{};
        std::optional<double> ExposureSec{}; // of the lights, for scaling the dark; else the reference's EXPTIME
        StackOptions Options{};
        // The reference is chosen from the lights' measurements (StackReference; frames given only by their paths
        // are measured for it first), and the stack is made again on the next choice when too many frames could
        // not be aligned to the first; Options.ReferenceIndex and AutoReference are then not read. Off: the
        // reference is Options.ReferenceIndex.
        bool ChooseReference = false;
        GpuHandOff* Gpu = nullptr; // the graphics card the options may stack on; none: the processor stacks
        PictureDecoder Pictures{}; // reads ordinary pictures among the frames; without it they are read as FITS
    };

    struct Outcome {
        std::vector<std::string> Frames{}; // the lights, in the order given to the stack
        int Reference = 0;                 // the frame the others were registered to, in Frames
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

    // The header cards of a stack file: what it is, the frames used, the reference frame's target, filter, camera
    // and optics (the pixel size of a super-pixel stack doubled, its binning the camera's), the colour gains
    // ("XKGAINR", "XKGAING", "XKGAINB") and layout ("XKBAYER") of a colour stack, the total exposure of the lights
    // the stack used, the well-covered region ("XKCOVX0", "XKCOVY0", "XKCOVX1", "XKCOVY1") when the stack has one,
    // and the reference's sky solution scaled to the stack's pixels. Numbers in the invariant culture.
    static FitsWriter::Cards StackHeader(const StackResult& result, const FrameResult& reference,
                                         std::span<const FrameResult> lights);

    // A frame's header facts as a scan's record of it would hold them (no measurement), with the sky solution its
    // WCS cards carry. Throws the reader's errors.
    static FrameResult LightOf(const std::string& path, const PictureDecoder& pictures);

    // The report: every frame's outcome, the notes, timings, reference noise and sky, gains, the well-covered region
    // and the process's peak memory.
    static nlohmann::ordered_json ReportJson(const Outcome& outcome, std::int64_t peakMemoryBytes);

    // The largest resident memory of this process so far, bytes.
    static std::int64_t PeakMemoryBytes();
};

} // namespace halvorn
