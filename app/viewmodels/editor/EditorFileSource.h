#pragma once

#include "pictures/FitsReader.h"
#include "viewmodels/editor/EditorSource.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// What makes an editor source straight from picture files, as the headless driver and the scripts' door open
// one. Absent texts follow the file: the title and the stem are its name without extension, the detail its
// folder, the inputs the file itself.
struct EditorFiles {
    std::filesystem::path Picture{};
    std::optional<std::filesystem::path> Stars{};
    std::optional<std::filesystem::path> Look{};      // a look file, as "hvtool render --look" reads it
    std::optional<std::filesystem::path> StarsLook{}; // the same for the stars layer
    std::optional<std::string> Title{};
    std::optional<std::string> Detail{};
    std::optional<std::string> Stem{};
    std::string Kind = "picture";
    bool FitFullResolution = false;
    std::vector<std::string> Inputs{};
    bool Plate = true; // the picture's WCS cards become the source's sky solution
};

// A read FITS picture's planes: its colour planes, or its one data plane.
LinearPicture LinearPictureOf(const FitsImage& image);

// A picture file's planes as the reader gives them: its colour planes, or its one data plane. Throws the reader's
// errors.
LinearPicture ReadLinearPicture(const std::filesystem::path& path);

// Reads the files (their planes as the readers give them: one, or three colour planes) into a source. Reads
// files, so it runs off the UI thread. Throws the readers' errors and the look files' errors unchanged.
EditorSource EditorSourceFromFiles(const EditorFiles& files);

} // namespace halvorn::app
