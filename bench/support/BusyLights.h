#pragma once

#include "support/BusySky.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>

namespace halvorn::bench {

// A night's folder of 1024 x 768 frames named Light_M31_120s_NNNN.fits: a few generated busy skies, the other
// frames copies of them under their own names, so a large folder is quick to make.
inline void WriteBusyLights(const std::filesystem::path& folder, int frames, int distinct) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < frames; ++i) {
        const auto path = folder / fmt::format("Light_M31_120s_{:04}.fits", i);
        if (i < distinct) {
            auto settings =
                BusySkySettings({.Width = 1024, .Height = 768, .StarCount = 150, .Seed = std::uint64_t(i) + 1});
            testing::WriteSyntheticFits(path, testing::MakeSyntheticFrame(settings).Image,
                                        testing::FitsSamples::UnsignedShort);
        } else {
            std::filesystem::copy_file(folder / fmt::format("Light_M31_120s_{:04}.fits", i % distinct), path);
        }
    }
}

} // namespace halvorn::bench
