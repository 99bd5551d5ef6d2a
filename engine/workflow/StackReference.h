#pragma once

#include "measure/FrameResult.h"
#include "stackrecords/StackResult.h"

#include <optional>
#include <span>
#include <vector>

namespace halvorn {

// The frame a night's other frames are registered to, chosen from the lights' measurements as the window and hvtool
// both stack: a frame the others can register to first (enough stars for the registration's floor of matched
// stars), the sharpest and roundest of those next. When a stack on that choice leaves more than a few frames
// unaligned, the stack is made again on the next choice.
class StackReference {
public:
    StackReference() = delete;

    // A reference offers the registration at least this many times its floor of matched stars, when frames of
    // the night have that many: every match is one of the reference's stars, and a sparse field loses some of
    // them on every frame.
    static constexpr int StarsPerMatch = 2;

    // The light to register the others to: among the measured lights with at least 0.7 of the median star count
    // and with the star count the floor asks for (StarsPerMatch x minMatches, or the upper tenth of the night's
    // star counts when fewer frames have that many), the smallest FWHM / (1 - 0.5 e) (e the coherent ellipticity
    // within 0..0.9), the earlier one on a tie. Lights in `tried` are passed over. None when no light qualifies;
    // 0 when no light is measured and none was tried.
    static std::optional<int> Choose(std::span<const FrameResult> lights, int minMatches,
                                     std::span<const int> tried = {});

    // Whether some light has a measured FWHM (otherwise the graphics card may choose the reference itself).
    static bool AnyMeasured(std::span<const FrameResult> lights);

    // Frames the stack could not align to its reference (too few matching stars).
    static int Unaligned(const StackResult& result);

    // Whether so many frames could not be aligned that another reference is worth a second stack: more than 2,
    // and more than a twentieth of the frames.
    static bool TooManyUnaligned(const StackResult& result);
};

} // namespace halvorn
