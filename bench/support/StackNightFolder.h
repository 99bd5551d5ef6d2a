#pragma once

#include "support/BenchFolder.h"
#include "support/ShiftedNight.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace halvorn::bench {

// The night a window's stack is timed on: the real M 94 frames when the shared data is here (each tile-compressed
// frame named ".fit"), else twelve generated 2000 x 1500 frames cut from one sky; the window's settings and data
// folders inside the same temporary folder.
struct StackNightFolder {
    BenchFolder Root;
    std::filesystem::path Frames = Root / "lights";
    bool Real = false;

    explicit StackNightFolder(std::string_view subject) : Root(subject) {
        std::filesystem::create_directories(Frames);
        const std::filesystem::path data = std::filesystem::path(HALVORN_SHARED_DATA) / "osc-m94";
        std::error_code error;
        if (std::filesystem::is_directory(data, error)) {
            for (const auto& entry : std::filesystem::directory_iterator(data)) {
                std::filesystem::copy_file(entry.path(), Frames / entry.path().stem());
            }
            Real = true;
        } else {
            WriteShiftedNight(Frames, {});
        }
        setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
    }
};

} // namespace halvorn::bench
