#pragma once

// The yardstick of the stack and picture renders: reading the whole stack file (every plane) from the page cache,
// timed in the same run as the render it is compared with.
#include "pictures/FitsReader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>

namespace halvorn::bench {

inline void TimeStackRead(benchmark::State& state, const std::filesystem::path& stack, std::int64_t samples) {
    for (auto _ : state) {
        FitsImage picture = FitsReader::Read(stack, {.Pooled = true});
        benchmark::DoNotOptimize(picture.Planes.data());
        picture.Release();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * samples);
}

} // namespace halvorn::bench
