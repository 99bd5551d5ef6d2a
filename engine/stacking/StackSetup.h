#pragma once

#include "common/NumberCulture.h"
#include "pictures/PictureDecoder.h"
#include "stackrecords/StackOptions.h"

#include <functional>

namespace halvorn {

struct BuildUpRejection;
struct BuildUpStep;
struct CalibrationMasters;
class GpuHandOff;
struct StackProgress;

// Everything a stack is given besides its frames: the masters and options, the collaborators it works with and the
// listeners it tells. Each member may be left as it is; the caller keeps what the pointers name alive for the stack.
struct StackSetup {
    using ProgressCallback = std::function<void(const StackProgress&)>;
    using BuildUpCallback = std::function<void(const BuildUpStep&)>;
    using RejectionCallback = std::function<void(const BuildUpRejection&)>;

    const CalibrationMasters* Masters = nullptr; // shared by the frames; none: the frames are not calibrated
    StackOptions Options{};
    GpuHandOff* Gpu = nullptr; // the graphics card the options may stack on; none: the processor stacks
    PictureDecoder Pictures{}; // reads ordinary pictures among the frames; without it they are read as FITS
    ProgressCallback Progress{};
    BuildUpCallback BuildUp{};
    RejectionCallback Rejection{};
    NumberCulture Culture = NumberCulture::Invariant(); // of the numbers in notes and reasons
};

} // namespace halvorn
