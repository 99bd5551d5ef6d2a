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
#include "stacking/StackSetup.h"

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

// The entry of every stack: the graphics card when it may and can, else the processor stacker (`processor/`).
class FrameStacker {
public:
    using ProgressCallback = StackSetup::ProgressCallback;
    using BuildUpCallback = StackSetup::BuildUpCallback;
    using RejectionCallback = StackSetup::RejectionCallback;

    FrameStacker() = delete;

    // Entry: the graphics card when the options allow it, the setup gives one, it is a graphics card and every frame
    // is a FITS file it reads; otherwise (and after a device failure) the processor combine, with a RAW cache when
    // any path is a camera RAW file, removed when the stack ends. The result says which device stacked and, when
    // the card was allowed but did not stack, why.
    static StackResult Stack(const std::vector<std::string>& paths, const StackSetup& setup, std::stop_token stop);

    // True when every path is a 16-bit integer or 32-bit float FITS frame the graphics-card stacker reads: a 2-D
    // image in the primary header (no third axis above 1) with an even pixel count. Any doubt answers false.
    static bool CanStackOnGpu(const std::vector<std::string>& paths);

    // The hand-off of a whole stack to the setup's graphics card, with the live build-up rebuilt from its frames.
    // When the device fails during the stack, `processor` stacks the set instead and its result says so in a note.
    // A cancellation ends with StackCancelled.
    static StackResult StackOnGpu(const std::vector<std::string>& paths, const StackSetup& setup, std::stop_token stop,
                                  const std::function<StackResult()>& processor);
};

} // namespace halvorn
