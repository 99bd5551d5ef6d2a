#pragma once

namespace halvorn {

// The processor stacker. Its steps pass these records between them; each is defined in its own header
// (FrameStackerLoaded.h, FrameStackerOpening.h, FrameStackerPrepared.h, FrameStackerRawCache.h).
class FrameStacker {
public:
    struct Loaded;
    struct Opening;
    struct Prepared;
    class RawCache;

    FrameStacker() = delete;
};

} // namespace halvorn
