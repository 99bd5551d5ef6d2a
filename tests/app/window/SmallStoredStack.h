#pragma once

#include "pictures/FitsWriter.h"
#include "stores/StackStore.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::app::testing {

// A kept stack of M 94 in the given filter, 8 × 8 pixels of a faint ramp, written as "M94_stack.fits" in the folder
// and put in the store under the key "M 94 stack" as a stack of 12 frames made now; its path.
inline std::filesystem::path PutSmallM94Stack(StackStore& store, const std::filesystem::path& folder,
                                              const std::string& filter) {
    const std::filesystem::path stack = folder / "M94_stack.fits";
    const FitsWriter::Cards cards{{"OBJECT", "M 94"}, {"FILTER", filter}};
    std::vector<FloatBuffer> planes{FloatBuffer(64)};
    for (std::size_t i = 0; i < planes[0].size(); ++i) {
        planes[0][i] = 100.0f + static_cast<float>(i % 7);
    }
    FitsWriter::WritePlanes(stack, planes, 8, 8, &cards);
    store.Put({.Key = "M 94 stack",
               .Path = stack.string(),
               .Kept = true,
               .Frames = 12,
               .Caption = "Stack of 12 frames",
               .Created = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())});
    return stack;
}

} // namespace halvorn::app::testing
